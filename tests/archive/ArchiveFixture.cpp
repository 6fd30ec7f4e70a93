/*
 * Builds the fake service that archive tests run against. AudioServer answers audio requests and
 * can misbehave on demand: it can answer 503, cut the body halfway, return an error status, send
 * the body in pieces with pauses, and resume from an open-ended Range. Each answer is counted in
 * shared in-flight counters through a Concurrency guard. ArchiveFixture registers a user's
 * profile, list pages, song pages and audio with the FakeService. The free helpers make recordings
 * and read a finished folder's index and files back for checks.
 */
#include "tests/archive/ArchiveFixture.h"

#include <gtest/gtest.h>

#include <charconv>

#include "catalogue/Catalogue.h"
#include "catalogue/Counts.h"
#include "platform/digest/Sha256.h"
#include "platform/files/FileLock.h"

namespace singrove::test {

// The handler captures this as a raw pointer, so the AudioServer must outlive it; ServeAudio keeps
// it alive by holding the shared_ptr in the registered wrapper.
Handler AudioServer::MakeHandler(std::shared_ptr<std::atomic<int>> inFlight,
                                 std::shared_ptr<std::atomic<int>> mostInFlight) {
  return [this, inFlight, mostInFlight](const RecordedRequest& request, Connection& connection) {
    // One guard per request raises inFlight and, if needed, mostInFlight. It drops either inside
    // Answer just before the last piece goes out, or when the handler returns.
    Concurrency running(inFlight, mostInFlight);
    Answer(request, connection, running);
  };
}

void AudioServer::Answer(const RecordedRequest& request, Connection& connection,
                         Concurrency& running) {
  // The atomic increment gives each concurrent answer its own 1-based number. With
  // unavailableFirst 2 and cutFirst 1, requests 1 and 2 get 503, request 3 is cut, and from
  // request 4 on, status decides.
  const int number = ++requests;
  if (number <= unavailableFirst) {
    connection.Send(HttpResponse(503, "Service Unavailable", {"Retry-After: 1"}, "busy"));
    return;
  }
  // A cut answer ignores status, so it still sends 200 or 206 even when status is 404.
  const bool cut = number - unavailableFirst <= cutFirst;
  if (!cut && status != 200) {
    connection.Send(HttpResponse(status, "Not OK", {}, "no"));
    return;
  }
  std::size_t from = 0;
  const std::string range = request.HeaderValue("Range");
  // Only the open-ended form "bytes=N-" is read. "bytes=1000-" gives from 1000, and if the digits
  // do not parse, from stays 0.
  if (range.starts_with("bytes=") && range.ends_with("-")) {
    std::from_chars(range.data() + 6, range.data() + range.size() - 1, from);
  }
  // A range starting at 0 or at or past the end gets the whole body with 200. For 3000 bytes from
  // 1000, the answer is 206 with Content-Range bytes 1000-2999/3000 and a 2000-byte body.
  const bool partial = from > 0 && from < bytes_.size();
  const std::string body = bytes_.substr(partial ? from : 0);
  std::string head = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
  if (partial) {
    head += "Content-Range: bytes " + std::to_string(from) + "-" +
            std::to_string(bytes_.size() - 1) + "/" + std::to_string(bytes_.size()) + "\r\n";
  }
  if (!etag.empty()) head += "ETag: " + etag + "\r\n";
  head += "Content-Type: audio/mp4\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  if (!connection.Send(head)) return;
  // A cut answer sends only half the body although Content-Length announces all of it, then
  // closes. For a 2000-byte body, 1000 bytes go out.
  const std::size_t end = cut ? body.size() / 2 : body.size();
  // With piece 0 the whole body is one step. An empty body skips the loop, and the guard is then
  // released by its destructor.
  const std::size_t step = piece > 0 ? piece : end;
  for (std::size_t at = 0; at < end; at += step) {
    const std::size_t size = std::min(step, end - at);
    // The count must drop before the last piece is sent, because the client may end the answer as
    // soon as it has that piece.
    if (at + size >= end) running.Release();
    if (!connection.Send(std::string_view(body).substr(at, size))) return;
    bodyBytesSent += size;
    // The pause comes only between pieces, never after the last one.
    if (gap.count() > 0 && at + size < end) connection.Hold(gap);
    if (connection.IsClosed()) return;
  }
  if (cut) connection.Close();
}

namespace {

// One list page holds up to fifteen records starting at index first. Each record gets comment
// count k and play count 10k from its position, and every record, the last included, ends with a
// comma and CRLF.
std::string ListPage(const std::vector<FakeRecording>& recordings, std::size_t first) {
  std::string list = "{\"code\": 0, \"data\": {\"ugclist\": [\r\n";
  for (std::size_t k = first; k < std::min(recordings.size(), first + 15); ++k) {
    const FakeRecording& recording = recordings[k];
    list += "\t{\"title\": \"" + recording.title + "\", \"shareid\": \"" + recording.shareId +
            "\", \"coment_count\": " + std::to_string(k) +
            ", \"play_count\": " + std::to_string(10 * k) + "},\r\n";
  }
  return list + "]}}";
}

}  // namespace

void ArchiveFixture::PutUser(const std::string& uid, const std::vector<FakeRecording>& recordings) {
  // The profile page, converted with Gbk, carries the user's title and the number of recordings.
  service.Put("/personal?uid=" + uid,
              {.body = Gbk("<title>User " + uid + "</title><li id=\"ugc\">作品 " +
                           std::to_string(recordings.size()) + "</li>")});
  // Pages are numbered from 1. Forty recordings give pages 1, 2 and 3 starting at 0, 15 and 30,
  // and the last page holds ten.
  for (std::size_t first = 0, page = 1; first < recordings.size(); first += 15, ++page) {
    const std::string body = Gbk(ListPage(recordings, first));
    service.PutHandler(
        FakeService::ListTarget(static_cast<int>(page), uid),
        [this, body](const RecordedRequest&, Connection& connection) {
          // Every list answer counts in listNow and listMost, and listPageDelay is held before the
          // page is sent.
          const Concurrency running(listNow, listMost);
          if (listPageDelay.count() > 0) connection.Hold(listPageDelay);
          connection.Send(HttpResponse(200, "OK", {"Content-Type: text/plain"}, body));
        });
  }
  for (const FakeRecording& recording : recordings) {
    // Each song page points at the full address of that recording's audio target, which is given a
    // plain answer of its bytes.
    service.PutSong(recording.shareId, "Song page",
                    service.Address(AudioTarget(recording.shareId)));
    service.Put(AudioTarget(recording.shareId), {.body = recording.audio});
  }
}

void ArchiveFixture::ServeSlowly(const std::vector<FakeRecording>& recordings, std::size_t piece,
                                 std::chrono::milliseconds gap) {
  // Each recording gets an AudioServer of its own, so requests and bodyBytesSent are counted per
  // recording.
  for (const FakeRecording& recording : recordings) {
    auto server = std::make_shared<AudioServer>(recording.audio);
    server->piece = piece;
    server->gap = gap;
    ServeAudio(recording.shareId, std::move(server));
  }
}

void ArchiveFixture::ServeAudio(const std::string& shareId, std::shared_ptr<AudioServer> server) {
  AudioServer* raw = server.get();
  Handler handler = raw->MakeHandler(audioNow, audioMost);
  service.PutHandler(AudioTarget(shareId),
                     [server, handler](const RecordedRequest& request, Connection& connection) {
                       handler(request, connection);
                     });
}

CliResult ArchiveFixture::Archive(const std::string& uid, std::vector<std::string> options) const {
  // The argument order is "archive", then the options, then the uid, then the folder.
  std::vector<std::string> arguments = {"archive"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back(uid);
  arguments.push_back(Dir().string());
  return RunCli(arguments);
}

std::vector<RecordedRequest> ArchiveFixture::RequestsTo(const std::string& targetStart) const {
  std::vector<RecordedRequest> found;
  for (const RecordedRequest& request : service.RecordedRequests()) {
    // Only GET requests match, and matching is by prefix, so "/audio/s1" also matches
    // "/audio/s10.m4a".
    if (request.requestLine.starts_with("GET " + targetStart)) found.push_back(request);
  }
  return found;
}

std::vector<FakeRecording> Songs(int count, std::size_t audioBytes) {
  std::vector<FakeRecording> songs;
  for (int k = 1; k <= count; ++k) {
    std::string audio(audioBytes, '\0');
    // The audio differs per k: song 1 starts with bytes 1, 32, 63, and song 2 with 2, 33, 64.
    for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<char>((i * 31 + k) % 251);
    songs.push_back({"Song " + std::to_string(k), "s" + std::to_string(k), audio});
  }
  return songs;
}

std::vector<FakeRecording> SongsOf(const std::string& prefix, int count) {
  // These songs keep the default 3000 bytes of audio.
  std::vector<FakeRecording> songs = Songs(count);
  for (std::size_t k = 0; k < songs.size(); ++k) {
    songs[k].title = prefix + " " + std::to_string(k + 1);
    songs[k].shareId = prefix + std::to_string(k + 1);
  }
  return songs;
}

std::map<std::string, archive::IndexEntry> IndexOf(const std::filesystem::path& dir) {
  std::map<std::string, archive::IndexEntry> entries;
  for (archive::IndexEntry& entry : archive::ReadIndex(dir / archive::kIndexFileName).entries) {
    // ReadIndex already gives one latest entry per share id; the map only keys those entries for
    // lookup.
    entries[entry.shareId] = std::move(entry);
  }
  return entries;
}

std::size_t GoneIn(const std::filesystem::path& dir) {
  std::size_t gone = 0;
  for (const auto& [shareId, entry] : IndexOf(dir)) {
    gone += entry.status == archive::EntryStatus::kGone ? 1 : 0;
  }
  return gone;
}

std::vector<std::string> PartialFiles(const std::filesystem::path& dir) {
  std::vector<std::string> parts;
  // Only names ending in ".part" count as partial downloads.
  for (const std::string& name : FolderNames(dir)) {
    if (name.ends_with(".part")) parts.push_back(name);
  }
  return parts;
}

void ExpectArchived(const std::filesystem::path& dir, const std::vector<FakeRecording>& songs) {
  const auto index = IndexOf(dir);
  for (const FakeRecording& song : songs) {
    const std::string file = song.title + ".m4a";
    EXPECT_EQ(ReadFile(dir / file), song.audio) << file;
    // ASSERT_TRUE returns from this helper alone, so songs after a missing entry go unchecked.
    ASSERT_TRUE(index.contains(song.shareId)) << song.shareId;
    const archive::IndexEntry& entry = index.at(song.shareId);
    EXPECT_EQ(entry.status, archive::EntryStatus::kSaved) << song.shareId;
    EXPECT_EQ(entry.file, file);
    EXPECT_EQ(entry.bytes, song.audio.size());
    EXPECT_EQ(entry.sha256, FileSha256(dir / file));
  }
  EXPECT_TRUE(PartialFiles(dir).empty());
}

std::vector<std::string> FilesEveryRunLeaves(const std::string& singer) {
  return {std::string(archive::kIndexFileName),        std::string(kFolderLockName),
          std::string(catalogue::kPageFileName),       std::string(catalogue::kCountsFileName),
          std::string(catalogue::kLatestPlaylistName), singer + ".m3u8"};
}

}  // namespace singrove::test
