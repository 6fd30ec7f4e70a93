/*
 * Builds the folder's page as one HTML string: fixed CSS, markup and script held as raw strings
 * are joined around the caller's JSON data. The head carries a Content-Security-Policy whose
 * script and style sources are SHA-256 hashes of exactly kScript and kStyle. The script reads the
 * data from the JSON element and builds one table row per recording once. Each search or sort then
 * only rebuilds which rows are shown and in what order, and playback follows that shown order. The
 * markup's ids and data-key attributes, the classes the script sets and the field names it reads
 * tie the three strings together, so a rename in one needs the same rename in the others.
 */
#include "catalogue/PageTemplate.h"

#include <cstdint>
#include <vector>

#include "platform/digest/Sha256.h"

namespace singrove::catalogue {
namespace {

constexpr std::string_view kStyle = R"css(
:root { color-scheme: light dark; --accent: #c2410c; --line: #8884; }
body { margin: 0; padding: 0 0 8rem; line-height: 1.45;
  font-family: system-ui, "Noto Sans CJK SC", "PingFang SC", "Microsoft YaHei", sans-serif; }
header, .tools { padding: .75rem 1rem; }
h1 { font-size: 1.5rem; margin: .25rem 0 .5rem; overflow-wrap: anywhere; }
dl.summary { display: flex; flex-wrap: wrap; gap: .25rem 1.5rem; margin: 0; }
dl.summary div { display: flex; gap: .4rem; }
dt { opacity: .75; }
dd { margin: 0; font-variant-numeric: tabular-nums; }
.tools { display: flex; flex-wrap: wrap; gap: .5rem 1rem; align-items: center; }
.tools p { margin: 0; }
input[type=search] { font: inherit; padding: .4rem .5rem; flex: 1 1 10rem; min-width: 0; max-width: 24rem; }
table { border-collapse: collapse; width: 100%; }
th, td { padding: .4rem .5rem; text-align: left; border-bottom: 1px solid var(--line); vertical-align: middle; }
thead th { position: sticky; top: 0; background: Canvas; white-space: nowrap; }
.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
th.title { font-weight: normal; overflow-wrap: anywhere; }
th button { font: inherit; font-weight: 600; color: inherit; background: none; border: 0; padding: .2rem 0; cursor: pointer; }
th[aria-sort=ascending] button::after { content: " ▲"; }
th[aria-sort=descending] button::after { content: " ▼"; }
tbody tr { cursor: pointer; }
tbody tr:hover { background: #8881; }
tr.playing { background: #c2410c26; }
tr:focus, button:focus-visible, input:focus-visible { outline: 2px solid var(--accent); outline-offset: -2px; }
.play { width: 2.25rem; height: 2.25rem; border-radius: 50%; border: 1px solid #8888; background: none; color: inherit; font: inherit; cursor: pointer; }
.play:disabled { opacity: .3; cursor: default; }
.added { display: block; font-size: .8em; color: #15803d; }
.status-failed { color: #b91c1c; }
.status-gone { opacity: .8; }
.player { position: fixed; left: 0; right: 0; bottom: 0; background: Canvas; border-top: 1px solid var(--line); padding: .5rem 1rem; }
.player p { margin: 0 0 .25rem; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.controls { display: flex; align-items: center; gap: .5rem; }
.controls button { min-width: 2.75rem; min-height: 2.75rem; font: inherit; cursor: pointer; }
.controls svg { width: 1.5rem; height: 1.5rem; fill: currentColor; vertical-align: middle; }
#toggle .icon-pause, #toggle.playing .icon-play { display: none; }
#toggle.playing .icon-pause { display: inline; }
#position { flex: 1; min-width: 3rem; }
#time { font-variant-numeric: tabular-nums; white-space: nowrap; }
.visually-hidden { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%); white-space: nowrap; }
@media (max-width: 640px) {
  .wide { display: none; }
  th, td { padding: .35rem .25rem; }
  header, .tools, .player { padding-left: .5rem; padding-right: .5rem; }
  #time { display: none; }
}
)css";

// The script looks up these ids at once (singer, uid, kept, total-size, total-time, last, search,
// count, rows, audio, now, previous, toggle, next, position, time), so each one must stay. Each
// header cell's data-key must be a name in the script's keys table. The column order must match
// the order in which makeRow appends cells: play button, title, duration, plays, comments, size,
// first saved, status. With preload none the audio loads nothing until a row is played, and the
// range's max stays 0 until the audio's duration is known.
constexpr std::string_view kBody = R"html(<body>
<header>
<h1 id="singer"></h1>
<dl class="summary">
<div><dt>UID</dt><dd id="uid"></dd></div>
<div><dt>保存的录音</dt><dd id="kept"></dd></div>
<div><dt>总大小</dt><dd id="total-size"></dd></div>
<div><dt>总时长</dt><dd id="total-time"></dd></div>
<div><dt>最近存档</dt><dd id="last"></dd></div>
</dl>
</header>
<main>
<noscript><p>这个页面需要启用 JavaScript 才能显示录音列表。</p></noscript>
<div class="tools" role="search">
<label for="search">搜索标题</label>
<input id="search" type="search" autocomplete="off" placeholder="输入标题中的文字">
<p id="count" role="status"></p>
</div>
<table>
<caption class="visually-hidden">录音列表：在一行上按 Enter 或点按它即可播放；点按列标题排序</caption>
<thead><tr>
<th scope="col"><span class="visually-hidden">播放</span></th>
<th scope="col" data-key="title" aria-sort="none"><button type="button">标题</button></th>
<th scope="col" data-key="seconds" aria-sort="none" class="num"><button type="button">时长</button></th>
<th scope="col" data-key="plays" aria-sort="none" class="num"><button type="button">播放数</button></th>
<th scope="col" data-key="comments" aria-sort="none" class="num wide"><button type="button">评论数</button></th>
<th scope="col" data-key="bytes" aria-sort="none" class="num wide"><button type="button">大小</button></th>
<th scope="col" data-key="firstSaved" aria-sort="none" class="wide"><button type="button">首次保存</button></th>
<th scope="col" data-key="status" aria-sort="none"><button type="button">状态</button></th>
</tr></thead>
<tbody id="rows"></tbody>
</table>
</main>
<section class="player" aria-label="播放器">
<audio id="audio" preload="none"></audio>
<p id="now" aria-live="polite">未在播放</p>
<div class="controls">
<button id="previous" type="button" aria-label="上一首"><svg viewBox="0 0 24 24" aria-hidden="true"><path d="M6 6h2v12H6zm3.5 6 8.5 6V6z"/></svg></button>
<button id="toggle" type="button" aria-label="播放"><svg class="icon-play" viewBox="0 0 24 24" aria-hidden="true"><path d="M8 5v14l11-7z"/></svg><svg class="icon-pause" viewBox="0 0 24 24" aria-hidden="true"><path d="M6 5h4v14H6zm8 0h4v14h-4z"/></svg></button>
<button id="next" type="button" aria-label="下一首"><svg viewBox="0 0 24 24" aria-hidden="true"><path d="M6 18l8.5-6L6 6zM16 6h2v12h-2z"/></svg></button>
<input id="position" type="range" min="0" max="0" step="0.1" value="0" aria-label="播放位置">
<span id="time">0:00 / 0:00</span>
</div>
</section>
)html";

// Every text of the data goes into the page as text (textContent), never as markup.
constexpr std::string_view kScript = R"js(
(function () {
  "use strict";
  var data = JSON.parse(document.getElementById("catalogue-data").textContent);
  var records = data.recordings;
  function $(id) { return document.getElementById(id); }
  var audio = $("audio"), rows = $("rows"), search = $("search"), position = $("position");
  var toggle = $("toggle"), sortKey = null, sortOrder = 1, shown = [], current = -1;
  var seeking = false;

  function pad(n) { return (n < 10 ? "0" : "") + n; }
  function duration(s) {
    if (s === null || s === undefined || !isFinite(s)) return "—";
    s = Math.max(0, Math.floor(s));
    var h = Math.floor(s / 3600), m = Math.floor(s % 3600 / 60), r = s % 60;
    return h ? h + ":" + pad(m) + ":" + pad(r) : m + ":" + pad(r);
  }
  function size(b) {
    if (!b) return "—";
    var units = ["B", "KB", "MB", "GB", "TB"], i = 0;
    while (b >= 1024 && i < units.length - 1) { b /= 1024; i++; }
    return (i ? b.toFixed(1) : String(b)) + " " + units[i];
  }
  function day(iso) { return iso ? iso.slice(0, 10) : "—"; }
  function when(iso) {
    var d = new Date(iso);
    return isNaN(d.getTime()) ? iso : d.toLocaleString("zh-CN", { hour12: false });
  }
  function count(n) { return Number(n).toLocaleString("zh-CN"); }
  function statusText(r) {
    if (r.status === "gone") return "已下架";
    if (r.status === "failed") return "失败" + (r.reason ? "：" + r.reason : "");
    return "";
  }

  document.title = data.singer + " · Singrove 存档";
  $("singer").textContent = data.singer;
  $("uid").textContent = data.uid;
  $("kept").textContent = count(data.kept) + " 首";
  $("total-size").textContent = size(data.totalBytes);
  $("total-time").textContent = duration(data.totalSeconds);
  $("last").textContent = when(data.lastArchived);

  function cell(row, value, className) {
    var td = document.createElement("td");
    if (className) td.className = className;
    td.textContent = value;
    row.appendChild(td);
    return td;
  }
  function makeRow(r, i) {
    var tr = document.createElement("tr");
    tr.dataset.index = i;
    tr.tabIndex = 0;
    var button = document.createElement("button");
    button.type = "button";
    button.className = "play";
    button.tabIndex = -1;
    button.textContent = "▶";
    button.setAttribute("aria-label", "播放：" + r.title);
    button.disabled = !r.href;
    cell(tr, "").appendChild(button);
    var title = document.createElement("th");
    title.scope = "row";
    title.className = "title";
    title.textContent = r.title;
    tr.appendChild(title);
    cell(tr, duration(r.seconds), "num");
    var plays = cell(tr, count(r.plays), "num");
    if (r.added > 0) {
      var added = document.createElement("span");
      added.className = "added";
      added.title = "自首次存档以来";
      added.textContent = "+" + count(r.added);
      plays.appendChild(added);
    }
    cell(tr, count(r.comments), "num wide");
    cell(tr, size(r.bytes), "num wide");
    cell(tr, day(r.firstSaved), "wide");
    cell(tr, statusText(r), "status-" + r.status);
    return tr;
  }
  var rowOf = records.map(makeRow);

  var keys = {
    title: function (r) { return r.title; },
    seconds: function (r) { return r.seconds === null ? -1 : r.seconds; },
    plays: function (r) { return r.plays; },
    comments: function (r) { return r.comments; },
    bytes: function (r) { return r.bytes; },
    firstSaved: function (r) { return r.firstSaved; },
    status: statusText
  };
  function compare(a, b) {
    var x = keys[sortKey](records[a]), y = keys[sortKey](records[b]);
    var order = typeof x === "string" ? x.localeCompare(y, "zh-CN") : x - y;
    return sortOrder * order || a - b;
  }
  function show() {
    var wanted = search.value.trim().toLowerCase();
    shown = [];
    for (var i = 0; i < records.length; i++) {
      if (!wanted || records[i].title.toLowerCase().indexOf(wanted) >= 0) shown.push(i);
    }
    if (sortKey) shown.sort(compare);
    var fragment = document.createDocumentFragment();
    shown.forEach(function (i) { fragment.appendChild(rowOf[i]); });
    rows.replaceChildren(fragment);
    $("count").textContent = "显示 " + count(shown.length) + " / " + count(records.length) + " 首";
  }

  document.querySelectorAll("th[data-key] button").forEach(function (button) {
    button.addEventListener("click", function () {
      var th = button.parentElement, key = th.dataset.key;
      sortOrder = key === sortKey ? -sortOrder : 1;
      sortKey = key;
      document.querySelectorAll("th[data-key]").forEach(function (other) {
        other.setAttribute("aria-sort", other === th ? (sortOrder > 0 ? "ascending" : "descending") : "none");
      });
      show();
    });
  });
  search.addEventListener("input", show);

  function play(i) {
    if (current >= 0) {
      rowOf[current].classList.remove("playing");
      rowOf[current].removeAttribute("aria-current");
    }
    current = i;
    rowOf[i].classList.add("playing");
    rowOf[i].setAttribute("aria-current", "true");
    $("now").textContent = "正在播放：" + records[i].title;
    audio.src = records[i].href;
    audio.play().catch(function () {});
  }
  // Plays the next (step 1) or previous (step -1) playable row in the order shown.
  function move(step) {
    for (var k = shown.indexOf(current) + step; k >= 0 && k < shown.length; k += step) {
      if (records[shown[k]].href) { play(shown[k]); return true; }
    }
    return false;
  }
  function playRow(tr) {
    var i = Number(tr.dataset.index);
    if (records[i].href) play(i);
  }
  rows.addEventListener("click", function (event) {
    var tr = event.target.closest("tr");
    if (tr) playRow(tr);
  });
  rows.addEventListener("keydown", function (event) {
    var tr = event.target.closest("tr");
    if (!tr) return;
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      playRow(tr);
    } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      var other = event.key === "ArrowDown" ? tr.nextElementSibling : tr.previousElementSibling;
      if (other) { event.preventDefault(); other.focus(); }
    }
  });

  toggle.addEventListener("click", function () {
    if (current < 0) move(1);
    else if (audio.paused) audio.play().catch(function () {});
    else audio.pause();
  });
  $("previous").addEventListener("click", function () { move(-1); });
  $("next").addEventListener("click", function () { move(1); });
  audio.addEventListener("ended", function () { move(1); });
  function showState() {
    toggle.classList.toggle("playing", !audio.paused);
    toggle.setAttribute("aria-label", audio.paused ? "播放" : "暂停");
  }
  audio.addEventListener("play", showState);
  audio.addEventListener("pause", showState);
  function showTime() {
    var total = isFinite(audio.duration) ? audio.duration : 0;
    position.max = String(total);
    if (!seeking) position.value = String(audio.currentTime);
    $("time").textContent = duration(audio.currentTime) + " / " + duration(total);
  }
  audio.addEventListener("timeupdate", showTime);
  audio.addEventListener("loadedmetadata", showTime);
  position.addEventListener("input", function () { seeking = true; });
  position.addEventListener("change", function () {
    seeking = false;
    if (current >= 0) audio.currentTime = Number(position.value);
  });

  show();
})();
)js";

// The standard Base64 form of a digest given in lower-case hex (as Sha256 gives it).
std::string Base64OfHex(std::string_view hex) {
  // Indexed by a 6-bit value: the standard alphabet, with '+' and '/' for 62 and 63.
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Maps one hex digit to 0..15. Only '0'-'9' and lower-case 'a'-'f' come out right, so the input
  // must be lower-case.
  const auto nibble = [](char c) -> std::uint32_t { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::vector<std::uint32_t> bytes;
  // Takes the digits two at a time, high digit first: "c2" gives 12 << 4 | 2 = 194. An odd
  // trailing digit is not read.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(nibble(hex[i]) << 4 | nibble(hex[i + 1]));
  }
  std::string base64;
  // Each group of up to three bytes becomes four characters. A short last group is filled with
  // zero bits, and its missing characters become '='.
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    const std::uint32_t group =
        bytes[i] << 16 | (left > 1 ? bytes[i + 1] << 8 : 0) | (left > 2 ? bytes[i + 2] : 0);
    base64 += kDigits[group >> 18 & 63];
    base64 += kDigits[group >> 12 & 63];
    // Example: the single byte 0xff makes the group 0xff0000, whose top two 6-bit parts are 63 and
    // 48, giving "/w" and then "==". A 32-byte SHA-256 digest ends with two bytes left, so its 44
    // characters end in one '='.
    base64 += left > 1 ? kDigits[group >> 6 & 63] : '=';
    base64 += left > 2 ? kDigits[group & 63] : '=';
  }
  return base64;
}

// The CSP source that allows exactly this inline text.
std::string HashSource(std::string_view text) {
  // The bytes are hashed as they stand, UTF-8 included, as the browser hashes the element's text.
  // The result keeps its single quotes, as a CSP hash source needs them.
  Sha256 digest;
  digest.Add(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return "'sha256-" + Base64OfHex(digest.Finish()) + "'";
}

// The page runs only its own script and style and loads only audio beside it: an injected
// element or handler would not run, and nothing is asked of the network.
std::string SecurityPolicy() {
  // default-src 'none' blocks every kind of load not named after it. Audio may come from the
  // page's own origin or from file: addresses, which the relative hrefs resolve to when the page
  // is opened from its folder. base-uri and form-action do not fall back to default-src, so they
  // are named.
  return "default-src 'none'; script-src " + HashSource(kScript) + "; style-src " +
         HashSource(kStyle) + "; media-src 'self' file:; img-src data:; base-uri 'none'; " +
         "form-action 'none'";
}

}  // namespace

// dataJson is pasted in unchanged. Only PageDataJson's escaping of "<" keeps a title that holds
// "</script>" from ending the data element early.
std::string PageHtml(std::string_view dataJson) {
  // Room for the page at once: the data is most of it.
  std::string page;
  // The 2048 covers the fixed tags and the policy with its two hashes.
  page.reserve(dataJson.size() + kStyle.size() + kBody.size() + kScript.size() + 2048);
  page += "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  // kPageMark opens the generator meta element and its content attribute. The space, the version
  // literal and the quote and bracket here finish both.
  page += std::string(kPageMark) + " " SINGROVE_VERSION "\">\n";
  // The policy comes in a meta element ahead of the style and scripts, since a policy given this
  // way applies only to content after it.
  page += "<meta http-equiv=\"Content-Security-Policy\" content=\"" + SecurityPolicy() + "\">\n";
  page += "<title>Singrove 存档</title>\n<style>";
  // Nothing may stand between the tags and kStyle: the hash is of kStyle alone, and one added byte
  // would make the browser refuse the whole style sheet.
  page += kStyle;
  page += "</style>\n</head>\n";
  page += kBody;
  // The browser does not run a script of type application/json, and it is outside script-src; the
  // page's script reads its text with JSON.parse.
  page += "<script type=\"application/json\" id=\"catalogue-data\">";
  page += dataJson;
  page += "</script>\n<script>";
  // The same rule as the style: only kScript between the tags. It sits at the end of the body
  // because it reads the elements and the data at once. In it, sort ties fall back to the data's
  // order, a null duration sorts as -1, search matches a lower-cased title substring, and next and
  // previous skip rows without an href, stopping at either end.
  page += kScript;
  page += "</script>\n</body>\n</html>\n";
  return page;
}

}  // namespace singrove::catalogue
