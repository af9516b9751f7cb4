#pragma once

#include <nlohmann/json.hpp>

#include <functional>

namespace kestrine {

// How a node command answers: one JSON object, written as one line on the node's stdout.
using NodeReply = std::function<void(const nlohmann::ordered_json &)>;

} // namespace kestrine
