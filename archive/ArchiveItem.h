#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace singrove::archive {

// Where one recording of an archive run is.
enum class ItemState {
  kQueued,        // listed; its song page is still to be read
  kResolving,     // its song page is being read
  kWaiting,       // its play address is known; its audio waits for a free download
  kDownloading,   // its audio arrives into NAME.part
  kRetryWaiting,  // a request failed and will be made again after a wait
  kPresent,       // ended: its file was already complete in the folder; nothing was fetched
  kSaved,         // ended: its file was saved in this run
  kFailed,        // ended: see reason
  kStopped,       // ended: the run was stopped (or paused) first; a partial download is kept
  kGone,          // ended: archived before, no longer listed; its file stays
};

// True for the states in which an item is over for this run.
inline bool Ended(ItemState state) {
  return state == ItemState::kPresent || state == ItemState::kSaved ||
         state == ItemState::kFailed || state == ItemState::kStopped || state == ItemState::kGone;
}

// One recording of an archive run, as observers see it. Texts are UTF-8.
struct ArchiveItem {
  std::string shareId;
  std::string title;     // from the list record, as the service wrote it
  std::string songPage;  // the song page's address
  std::int64_t comments = 0;
  std::int64_t plays = 0;
  std::string file;  // its name in the folder
  ItemState state = ItemState::kQueued;
  std::uint64_t received = 0;           // bytes of its audio held so far (the partial file)
  std::optional<std::uint64_t> size{};  // the audio's whole size, once known
  std::uint64_t bytes = 0;              // the file's size once saved or present
  std::string reason;       // why it failed; "untagged" for a saved file left without tags
  int retries = 0;          // requests made again for it in this run
  bool goneBefore = false;  // kGone: an earlier run marked it gone already
};

}  // namespace singrove::archive
