// SPDX-License-Identifier: GPL-3.0-or-later
// The nesting gate in front of TinyXML. TinyXML parses, prints and frees
// elements recursively, so a document nested some ten thousand elements
// deep overflows the stack; every reader of XML text checks it here first.
//
// The check follows TinyXML's own reading of the text (its comments, CDATA
// sections, declarations, quoted attribute values, numeric entities, and
// the UTF-8 mode it takes from a byte-order mark or a declaration), so that
// what it counts is never less than the depth TinyXML would build. Where the
// two readings could part (an entity or a multi-byte character that might
// swallow a '<' or a quote), it stops trusting end tags and counts every
// start tag still to come. Pure, any thread.
#pragma once

#include <cstddef>

namespace XMLNesting {

// The deepest element nesting any reader accepts: the program's own forms
// and news feeds use fewer than ten levels.
constexpr int kMaxDepth = 32;

// True when TinyXML, parsing `text` (read up to `size` bytes or the first
// NUL, as TinyXML stops there), nests no element deeper than `maxDepth`
// (the root element is depth 1). False also for text that TinyXML in its
// UTF-8 mode would read past a broken multi-byte character.
bool within(const char* text, std::size_t size, int maxDepth = kMaxDepth);

}  // namespace XMLNesting
