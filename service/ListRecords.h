#pragma once

#include <string_view>
#include <vector>

#include "text/Text.h"

namespace singrove {

// One recording as a list page describes it. Every field comes from the same record.
struct ListRecord {
  Text title;    // as the service wrote it, its JSON escapes decoded; not trimmed; may be ""
  Text shareId;  // never ""
  int comments = 0;
  int plays = 0;
};

// Every record of a list page (read after PageWithoutBreaks) that names a share id, in the order
// of the page. A record is one innermost JSON object; its fields are found by the list page's
// markers (letter case ignored), each only as a whole key, so "subtitle" is not a title. A record
// cut off by the end of the page is not read. Unlike the window's four passes over the page, a
// record whose title is missing or empty keeps its own share id and counts.
std::vector<ListRecord> ReadListRecords(std::string_view page);

}  // namespace singrove
