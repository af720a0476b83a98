// A message for the user, as the core hands it to whoever shows it, and the
// one builder of refusals: every command that stops before touching the
// user's files says so in the same closing words, under one of these titles.
#pragma once

#include <string>
#include <string_view>

namespace korvane {

enum class Icon { Error, Warning, Information, Question };

struct Message {
    std::string text;  // UTF-8; line breaks as "\r\n"
    std::string title;
    Icon icon = Icon::Information;

    friend bool operator==(const Message&, const Message&) = default;
};

// The titles the core's messages carry.
namespace title {
inline constexpr char CantPatch[] = "Can't patch ROM";
inline constexpr char CantReadRom[] = "Can't read ROM";
inline constexpr char CantReadLevel[] = "Can't read level";
inline constexpr char CantDiff[] = "Can't make patch";
inline constexpr char CantExtract[] = "Can't extract levels";
inline constexpr char CantExportIps[] = "Can't export IPS file";
inline constexpr char CantExportBps[] = "Can't export BPS file";
inline constexpr char CantOpenFile[] = "Can't open file";
inline constexpr char CantSaveFile[] = "Can't save file";
inline constexpr char NothingToExport[] = "Nothing to export";
inline constexpr char Diff[] = "Diff";
inline constexpr char Success[] = "Success!";
} // namespace title

// Whether "Nothing was written." starts a line of its own after the reason,
// or follows it in the same line.
enum class Closing { OwnLine, SameLine };

// A refusal that left every file as it was: `why`, then "Nothing was written.".
inline Message Refusal(std::string_view title, std::string why, Icon icon = Icon::Warning,
                       Closing closing = Closing::OwnLine)
{
    why += closing == Closing::OwnLine ? "\r\n" : " ";
    why += "Nothing was written.";
    return Message{std::move(why), std::string(title), icon};
}

// A refusal caused by the system: `what` and its closing on one line, then
// the system's reason on the next.
inline Message RefusalBecause(std::string_view title, std::string what, std::string_view reason)
{
    Message m = Refusal(title, std::move(what), Icon::Error, Closing::SameLine);
    m.text += "\r\n";
    m.text += reason;
    return m;
}

// A failure the system gave its reason for: `what` on one line, the reason on
// the next.
inline Message FailureBecause(std::string_view title, std::string what, std::string_view reason)
{
    what += "\r\n";
    what += reason;
    return Message{std::move(what), std::string(title), Icon::Error};
}

} // namespace korvane
