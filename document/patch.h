// The patch document: a description and a table of up to 255 resources.
//
// Resource numbers are 1-based, as the user sees them in the main list.
// Every accessor is safe against offsets outside Data: reads there give 0 and
// writes there are dropped, because a patch file may carry a resource shorter
// than its kind's layout and nothing the file brings may crash the program.
#pragma once

#include "document/resourcekinds.h"
#include "document/sharedbytes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

inline constexpr int LevelCount = 46;
inline constexpr int MaxResources = 255;
inline constexpr int MaxResourceLength = 32767;
inline constexpr int MaxDescriptionLength = 32767;
inline constexpr int MaxMonsters = 6;

// A level monsters resource: the monster kind, then MonsterFieldCount bytes
// a monster, the fields below in this order. The byte of field `field` of
// monster `m` is MonsterFieldOffset(m, field): no other place works it out.
enum MonsterField : int {
    MonsterSizeShade = 0, // 0 tall dark, 1 tall bright, 2 short dark, 3 short bright
    MonsterSpare = 1,     // always written 0 by the monsters editor
    MonsterX = 2,
    MonsterY = 3,
};
inline constexpr int MonsterFieldCount = 4;
constexpr int MonsterFieldOffset(int m, int field) { return 1 + MonsterFieldCount * m + field; }
// The byte a resource holding `m` monsters ends at (its last whole monster's end).
constexpr int MonsterListLength(int m) { return MonsterFieldOffset(m, 0); }

struct Resource {
    std::uint8_t Kind = 0;
    std::uint8_t Index = 0;
    std::int16_t Length = 0;
    // Always max(Length, 1) bytes; the byte past an empty resource is never saved.
    // Copies of a resource share these bytes until one of them writes (see
    // SharedBytes), so a copy of the whole patch costs no byte copy.
    SharedBytes Data = SharedBytes(1, 0);

    std::uint8_t at(int offset) const;   // 0 outside Data
    void set(int offset, std::uint8_t v); // dropped outside Data
    int monsterCount() const { return Length > 0 ? (Length - 1) / MonsterFieldCount : 0; }
    // Length clamped to 0..MaxResourceLength; Data follows (new bytes 0).
    void SetLength(int len);

    friend bool operator==(const Resource&, const Resource&) = default;
};

// The bytes of Data that are content: Length of them, never more than Data
// holds (a resource read from a file may be shorter than it claims) and none
// for a negative Length. Saving, patching and exporting all stop there.
std::size_t ContentLength(const Resource& r);

class Patch {
public:
    // Text in the single-byte ANSI set (Windows-1252), one byte per character,
    // line breaks as CR LF. Held as bytes so a file's description saves back
    // byte for byte.
    std::string Description;

    int ResourceCount() const { return static_cast<int>(resources_.size()); }
    Resource& Res(int n) { return resources_.at(static_cast<std::size_t>(n - 1)); }
    const Resource& Res(int n) const { return resources_.at(static_cast<std::size_t>(n - 1)); }
    const std::vector<Resource>& Resources() const { return resources_; }

    // Back to the empty patch: no resources, no description.
    void Clear();

    // Appends a resource of the kind with index 0 and the kind's default data
    // (DefaultData).
    // Precondition: ResourceCount() < MaxResources. Returns its number.
    int AddResource(std::uint8_t kind);
    // Appends a resource exactly as given (used by the file reader).
    int AppendRaw(Resource r);
    // Puts a resource in at number n (1..ResourceCount() + 1); later ones move
    // up one place. Used to bring a removed resource back.
    void InsertRaw(int n, Resource r);
    void RemoveResource(int n);
    std::string ResourceLabel(int n) const;

    void SetResourceLength(int n, int len);
    void EnsureResourceLength(int n, int len);
    // text: at most 4 ANSI bytes.
    void StorePassword(int n, std::string_view ansiText);
    void StoreStartingPosition(int n, std::uint8_t x, std::uint8_t y, std::uint8_t direction);
    void StoreLevelTimes(int n, std::int16_t start, std::int16_t intense);
    void StoreMusic(int n, std::int16_t value);
    void PutWordLE(int n, int offset, std::int16_t value);
    std::int16_t GetWordLE(int n, int offset) const;
    std::uint16_t GetWordBE(int n, int offset) const;
    std::uint8_t GetMonsterField(int n, int m, int field) const;

    friend bool operator==(const Patch&, const Patch&) = default;

private:
    std::vector<Resource> resources_;
};

} // namespace korvane
