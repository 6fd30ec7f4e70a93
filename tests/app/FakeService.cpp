/*
 * Serves canned HTTP answers for the app tests. Each request's target is looked up first among
 * handlers, which write their own response, then among fixed answers, and an unknown target gets a
 * 404 with an empty body. One mutex guards both tables and the clear mark, so registering answers
 * and answering requests can overlap. The server keeps every request; ClearRequests only notes how
 * many there were, and both readers skip that many.
 */
#include "tests/app/FakeService.h"

#include <algorithm>

#include "text/Gbk.h"

namespace singrove {
namespace {

// The target of a request line "GET /target HTTP/1.1".
std::string TargetOf(const test::RecordedRequest& request) {
  const std::string& line = request.requestLine;
  const auto first = line.find(' ');
  const auto last = line.rfind(' ');
  if (first == std::string::npos || last <= first) return line;
  return line.substr(first + 1, last - first - 1);
}

}  // namespace

FakeService::FakeService()
    : server_([this](const test::RecordedRequest& request, test::Connection& connection) {
        Respond(request, connection);
      }) {}

void FakeService::Respond(const test::RecordedRequest& request, test::Connection& connection) {
  Answer answer{.status = 404, .body = ""};
  test::Handler handler;
  {
    // Both lookups are copied under the lock and the handler runs after it is released, so a
    // handler that sends slowly does not block Put calls.
    std::lock_guard lock(mutex_);
    const auto own = handlers_.find(TargetOf(request));
    if (own != handlers_.end()) handler = own->second;
    const auto found = answers_.find(TargetOf(request));
    if (found != answers_.end()) answer = found->second;
  }
  // A handler wins over a fixed answer for the same target.
  if (handler) {
    handler(request, connection);
    return;
  }
  // Every status other than 200 gets the reason "Not OK", and the content type is always
  // text/html, even for the JSON lists.
  connection.Send(test::HttpResponse(answer.status, answer.status == 200 ? "OK" : "Not OK",
                                     {"Content-Type: text/html"}, answer.body));
}

std::string FakeService::Host() const {
  return "127.0.0.1:" + std::to_string(server_.Port());
}

std::string FakeService::Address(const std::string& target) const {
  return "http://" + Host() + target;
}

void FakeService::Put(const std::string& target, Answer answer) {
  std::lock_guard lock(mutex_);
  answers_[target] = std::move(answer);
}

void FakeService::PutHandler(const std::string& target, test::Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_[target] = std::move(handler);
}

std::vector<test::RecordedRequest> FakeService::RecordedRequests() const {
  std::vector<test::RecordedRequest> requests = server_.Requests();
  std::lock_guard lock(mutex_);
  // Drops the first requestsCleared_ entries; min keeps the erase inside the vector if the mark
  // exceeds what the server holds.
  requests.erase(requests.begin(),
                 requests.begin() + static_cast<std::ptrdiff_t>(
                                        std::min(requestsCleared_, requests.size())));
  return requests;
}

std::vector<std::string> FakeService::Requests() const {
  std::vector<std::string> targets;
  const std::vector<test::RecordedRequest> requests = server_.Requests();
  std::lock_guard lock(mutex_);
  for (std::size_t k = requestsCleared_; k < requests.size(); ++k) {
    targets.push_back(TargetOf(requests[k]));
  }
  return targets;
}

void FakeService::ClearRequests() {
  // Read before taking the lock, as the readers also call server_.Requests outside it.
  const std::size_t count = server_.Requests().size();
  std::lock_guard lock(mutex_);
  requestsCleared_ = count;
}

// Pages are numbered from 1 and hold 15 items each, matching num=15.
std::string FakeService::ListTarget(int page, const std::string& uid) {
  return "/cgi/fcgi-bin/sgr_ugc_get_homepage?type=get_ugc&start=" + std::to_string(page) +
         "&num=15&share_uid=" + uid;
}

void FakeService::PutUser(const std::string& uid, const Text& title, int worksCount, int items) {
  Text profile = "<html>\r\n<head>\t<title>" + title + "</title></head>\r\n<body>";
  // A negative worksCount leaves the works count out of the profile.
  if (worksCount >= 0) profile += Gbk("<span id=\"ugc\">作品 ") + std::to_string(worksCount);
  profile += "</span></body></html>";
  Put("/personal?uid=" + uid, {.body = profile});
  // Writes one page per 15 items, rounding up: 38 items give pages 1 to 3, the last holding items
  // 31 to 38, and zero items register no list page.
  for (int page = 1; (page - 1) * 15 < items; ++page) {
    std::string list = "{\"code\": 0, \"data\": {\"ugclist\": [\r\n";
    for (int k = (page - 1) * 15 + 1; k <= std::min(items, page * 15); ++k) {
      const std::string n = std::to_string(k);
      // Item k gets share id uid-k, comment count k and play count 10k; every entry ends with a
      // comma, the last one included.
      list += "\t{\"title\": \"Song " + n + "\", \"shareid\": \"" + uid + "-" + n +
              "\", \"coment_count\": " + n + ", \"play_count\": " + std::to_string(10 * k) +
              ", \"time\": 1},\r\n";
    }
    list += "]}}";
    Put(ListTarget(page, uid), {.body = list});
  }
}

void FakeService::PutSong(const std::string& shareId, const Text& title,
                          const std::string& playUrl) {
  // The title runs straight into "- Singrove", and the play address sits in an object inside the
  // script.
  Put("/play?s=" + shareId,
      {.body = "<html><head><title>" + title + "- Singrove</title></head><script>var d = " +
               "{\"playurl\":\"" + playUrl + "\", \"other\": 1};</script></html>"});
}

}  // namespace singrove
