#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/net/Transfer.h"

namespace singrove::archive {

// How many times a request is made again after its first failure.
inline constexpr int kMostRequestRetries = 3;

// The wait before retry number `retry` (1 to kMostRequestRetries) of a request that ended with
// result, or nothing when that end is not retried: a dropped or cut connection, a timeout, a 5xx or
// a 429 is, after 1, 2 and 4 s, or after the server's Retry-After (seconds or a date) up to 60 s; a
// 4xx other than 429, or any other end, is not. A 2xx answer needs no retry and gets nothing.
std::optional<std::chrono::milliseconds> RetryDelay(const net::TransferResult& result, int retry);

// Why a request failed, in plain words for a person, the engine's words after what names the thing
// asked for ("the song page", "the audio"): "the audio answered 404", "the audio: no answer
// within 15 s".
std::string FailureReason(const net::TransferResult& result, std::string_view what);

}  // namespace singrove::archive
