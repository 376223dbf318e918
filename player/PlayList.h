#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "player/RecordingKind.h"

namespace ardeno {

// One recording of the play list. The path is UTF-8 of any length.
struct PlayListEntry {
    std::string path;
    // Windows file time (100 ns units since 1601); 0 when it could not be
    // read, which sorts the file first.
    int64_t creationTime = 0;
};

// Where the play list learns when a file was created; tests give their own.
class CreationTimeSource {
public:
    virtual ~CreationTimeSource() = default;
    // False when the time cannot be read.
    virtual bool CreationTime(const std::string& pathUtf8, int64_t& fileTime) = 0;
};

// The file system's creation times (FileCreationTime).
class SystemCreationTimes final : public CreationTimeSource {
public:
    bool CreationTime(const std::string& pathUtf8, int64_t& fileTime) override;
};

enum class AddOutcome {
    kAdded,
    kNotARecording,  // not ".avi", ".m4v" or ".tkm"
    kFull,           // already kMaxEntries entries
    kAlreadyListed,  // the same path is in the list
};

// The recordings the user opened, in ascending order of creation time, and
// the current entry (the one open or last opened). The window owns one and
// shows it; what it cannot take is ignored without a message.
class PlayList {
public:
    static constexpr int kMaxEntries = 1000;

    explicit PlayList(CreationTimeSource& times);

    // Inserts before the first entry created at the same time or later, so a
    // file with the same time as a listed one goes before it. Paths compare
    // byte for byte: a path differing only in letter case is another entry.
    // An entry going in at or before the current one moves the current index
    // with it, so the recording that plays stays current.
    AddOutcome Add(const std::string& pathUtf8);

    // Empties the list; the current index goes back to 0.
    void Clear();

    int Count() const { return static_cast<int>(entries_.size()); }
    bool Empty() const { return entries_.empty(); }
    const PlayListEntry& Entry(int index) const { return entries_[static_cast<size_t>(index)]; }
    const std::vector<PlayListEntry>& Entries() const { return entries_; }

    // The current index; it names an entry only while the list is not empty.
    int Current() const { return current_; }

    // The index an open of `index` lands on: at or past the end gives 0,
    // below 0 the last entry. -1 for an empty list.
    int Wrap(int index) const;

    // Makes Wrap(index) the current entry and returns it; -1, and nothing
    // changed, for an empty list.
    int SetCurrent(int index);

    // Whether Previous and Next have an entry to go to (else they beep).
    bool HasPrevious() const { return !entries_.empty() && current_ > 0; }
    bool HasNext() const { return current_ + 1 < Count(); }

private:
    CreationTimeSource& times_;
    std::vector<PlayListEntry> entries_;
    int current_ = 0;
};

// The name with extension, without its folder: what the list box shows.
std::string_view FileNameOfPath(std::string_view path);

// The entry under the mouse in the list box, whose full path is shown; -1
// below the last entry and within the 4-pixel margins (16 at the right,
// where the scroll bar is).
int HoveredEntry(int x, int y, int itemHeight, int topIndex, int listWidth, int listHeight, int count);

}  // namespace ardeno
