// A message for the user, as the core hands it to whoever shows it.
#pragma once

#include <string>

namespace korvane {

enum class Icon { Error, Warning, Information, Question };

struct Message {
    std::string text;  // UTF-8; line breaks as "\r\n"
    std::string title;
    Icon icon = Icon::Information;

    friend bool operator==(const Message&, const Message&) = default;
};

} // namespace korvane
