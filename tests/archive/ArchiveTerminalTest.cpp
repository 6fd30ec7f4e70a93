// The archive command's live display on a terminal: whichever way a run ends, the display is gone
// before the summary, which starts a line of its own, also after the terminal echoed Ctrl+C.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "tests/archive/ArchiveFixture.h"

namespace singrove {
namespace {

using test::ArchiveFixture;
using test::AudioServer;
using test::Songs;

// A terminal screen as far as the live display uses one: text, "\r", "\n" (which also goes back
// to the line's start, as a terminal's output does), and the sequences ESC[nA (up n lines), ESC[K
// (clear to the line's end) and ESC[J (clear to the screen's end). Each cell holds one UTF-8
// character. onFlush runs after every flush: the moment a person sees the screen and types.
class FakeTerminal final : public std::streambuf {
 public:
  std::function<void()> onFlush;

  // What the terminal writes itself at the cursor, as the "^C" it echoes for Ctrl+C.
  void Echo(std::string_view text) {
    for (const char c : text) Feed(c);
  }
  // The rows of the screen down to the last that holds something.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (const std::vector<std::string>& cells : screen_) {
      std::string row;
      for (const std::string& cell : cells) row += cell.empty() ? " " : cell;
      rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) Feed(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  int sync() override {
    if (onFlush) onFlush();
    return 0;
  }

 private:
  void Feed(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (!sequence_.empty()) {
      sequence_ += c;
      if (sequence_.size() > 2 && byte >= 0x40 && byte <= 0x7e) {  // its final byte
        Apply(sequence_);
        sequence_.clear();
      }
      return;
    }
    if (c == '\x1b') {
      sequence_ = c;
    } else if (c == '\r') {
      column_ = 0;
    } else if (c == '\n') {
      ++row_;
      column_ = 0;
    } else if ((byte & 0xc0) == 0x80 && column_ > 0) {
      Row()[column_ - 1] += c;  // the rest of a UTF-8 character
    } else {
      if (Row().size() <= column_) Row().resize(column_ + 1);
      Row()[column_++] = std::string(1, c);
    }
  }
  void Apply(const std::string& sequence) {
    const std::string count = sequence.substr(2, sequence.size() - 3);
    switch (sequence.back()) {
      case 'A':
        row_ -= std::min<std::size_t>(row_, count.empty() ? 1 : std::stoul(count));
        break;
      case 'K':
        if (Row().size() > column_) Row().resize(column_);
        break;
      case 'J':
        if (Row().size() > column_) Row().resize(column_);
        if (screen_.size() > row_ + 1) screen_.resize(row_ + 1);
        break;
      default:
        ADD_FAILURE() << "an escape sequence the display does not use: " << sequence.substr(1);
    }
  }
  std::vector<std::string>& Row() {
    if (screen_.size() <= row_) screen_.resize(row_ + 1);
    return screen_[row_];
  }

  std::vector<std::vector<std::string>> screen_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  std::string sequence_;
};

enum class Ending { kWhole, kFailed, kCtrlC, kSigterm };

struct EndingCase {
  const char* name;
  Ending ending;
  int code;
};

void PrintTo(const EndingCase& endingCase, std::ostream* stream) {
  *stream << endingCase.name;
}

class ArchiveOnATerminal : public ::testing::TestWithParam<EndingCase> {};

TEST_P(ArchiveOnATerminal, ClearsTheLiveDisplayBeforeTheSummary) {
  const EndingCase& param = GetParam();
  ArchiveFixture fixture;
  const auto songs = Songs(4, 1600 * 1024);
  fixture.PutUser("31", songs);
  // Slow audio (at least a second a recording, while the display is drawn every quarter of a
  // second), so that the display is drawn while downloads run, also beside a recording that fails
  // at once.
  for (const auto& song : songs) {
    auto server = std::make_shared<AudioServer>(song.audio);
    server->piece = 16 * 1024;
    server->gap = std::chrono::milliseconds(10);
    if (param.ending == Ending::kFailed && song.shareId == "s2") server->status = 404;
    fixture.ServeAudio(song.shareId, server);
  }

  FakeTerminal terminal;
  std::ostream err(&terminal);
  int displays = 0;
  terminal.onFlush = [&] {
    const std::vector<std::string> rows = terminal.Rows();
    // The display shows a download's line (indented) at its foot.
    if (rows.empty() || !rows.back().starts_with("  ")) return;
    if (++displays > 1) return;
    if (param.ending == Ending::kCtrlC) {
      terminal.Echo("^C");
      std::raise(SIGINT);
    } else if (param.ending == Ending::kSigterm) {
      std::raise(SIGTERM);
    }
  };
  std::ostringstream out;
  const std::vector<std::string> arguments = {"archive", "--no-tags", "31", fixture.Dir().string()};
  const int code = RunCommandLine(arguments, out, err, {.errIsTerminal = true});

  EXPECT_EQ(code, param.code);
  EXPECT_GT(displays, 0) << "no download showed on the display";
  // Left on the screen: the notes (a failure's) and the summary, each from a line's start.
  const std::vector<std::string> rows = terminal.Rows();
  ASSERT_FALSE(rows.empty());
  for (const std::string& row : rows) EXPECT_TRUE(row.starts_with("singrove: ")) << row;
  EXPECT_NE(rows.back().find(" saved, "), std::string::npos) << rows.back();
}

INSTANTIATE_TEST_SUITE_P(Endings, ArchiveOnATerminal,
                         ::testing::Values(EndingCase{"EveryRecordingSaved", Ending::kWhole, 0},
                                           EndingCase{"ARecordingFailed", Ending::kFailed, 1},
                                           EndingCase{"CtrlC", Ending::kCtrlC, 130},
                                           EndingCase{"Sigterm", Ending::kSigterm, 130}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace singrove
