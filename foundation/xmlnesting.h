// SPDX-License-Identifier: GPL-3.0-or-later
// The gate in front of TinyXML. TinyXML parses, prints and frees elements
// recursively, so a document nested some ten thousand elements deep
// overflows the stack; and it checks each new attribute of an element
// against all earlier ones, so one element of 40,000 attributes takes a
// minute. Every reader of XML text checks nesting and attribute counts here
// first.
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
#include <cstdint>

namespace XMLNesting {

// The deepest element nesting any reader accepts: the program's own forms
// and news feeds use fewer than ten levels.
constexpr int kMaxDepth = 32;
// The most attributes one element may carry: the program's largest (the
// equalizer's bands) has 84.
constexpr long kMaxElementAttributes = 256;
// The most attributes a whole document may carry: a notes document has nine
// a note, so this is some 400,000 notes.
constexpr long long kMaxAttributes = 4000000;

// What one reader accepts; the defaults are the notes document's.
struct Limits
{
    int depth = kMaxDepth;
    long elementAttributes = kMaxElementAttributes;
    long long attributes = kMaxAttributes;
    std::size_t bytes = SIZE_MAX;  // the longest text
};

// The limits of a small record, the recognition settings (the "Settings"
// value of the settings store and their presets) and the equalizer's:
// some 150 attributes in a few kilobytes, with room for older and longer
// forms.
constexpr Limits kRecordLimits{8, kMaxElementAttributes, 1024, 128 * 1024};

// True when TinyXML, parsing `text` (read up to `size` bytes or the first
// NUL, as TinyXML stops there), nests no element deeper than the depth
// limit (the root element is depth 1) and builds no element with more
// attributes, and no document with more in all, than the limits, and the
// text is no longer than their bytes. False also for text that TinyXML in
// its UTF-8 mode would read past a broken multi-byte character. The cost is
// linear in the text.
bool within(const char* text, std::size_t size, const Limits& limits);
bool within(const char* text, std::size_t size, int maxDepth = kMaxDepth);

}  // namespace XMLNesting
