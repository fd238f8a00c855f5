// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/xmlnesting.h"

#include <cctype>
#include <cstring>
#include <string>

namespace XMLNesting {

namespace {

// One pass over the text in TinyXML's order. Each step mirrors the TinyXML
// routine named beside it; positions agree with TinyXML's as long as both
// read the same constructs. Where TinyXML would give up (a parse error), or
// where the two could read a byte differently, the scan switches to
// counting every possible start tag that follows: that count bounds
// whatever TinyXML builds from there on, whatever its reading.
class Scan
{
public:
    Scan(const char* text, std::size_t size, const Limits& limits)
        : mBegin(text), mEnd(text + size), mMax(limits.depth), mMaxElementAttributes(limits.elementAttributes),
          mMaxAttributes(limits.attributes)
    {
        if (const void* nul = std::memchr(text, '\0', size))
            mEnd = static_cast<const char*>(nul);
    }

    bool run()
    {
        const char* p = mBegin;
        // TiXmlDocument::Parse: a byte-order mark switches to UTF-8.
        if (startsWith(p, "\xEF\xBB\xBF") && !enterUtf8(p))
            return false;
        while (p < mEnd) {
            p = skipWhite(p);
            if (p >= mEnd)
                break;
            if (*p != '<') {
                if (mDepth == 0)
                    return true;  // TinyXML stops at text outside any element
                p = readText(p, "<");
                if (!p)
                    return mVerdict;
                continue;
            }
            if (mDepth > 0 && startsWith(p, "</")) {
                // TiXmlElement::ReadValue returns to the element, which
                // takes its end tag or stops the parse.
                --mDepth;
                p = pastChar(p, '>');
                continue;
            }
            if (startsWithIgnoringCase(p, "<?xml"))
                p = declaration(p);
            else if (startsWith(p, "<!--"))
                p = afterTerminator(readText(p + 4, "-->"), 3);
            else if (startsWith(p, "<![CDATA[")) {
                const char* close = find(p + 9, "]]>");
                p = close ? close + 3 : mEnd;
            } else if (startsWith(p, "<!"))
                p = pastChar(p, '>');
            else if (isAlpha(at(p + 1)) || at(p + 1) == '_')
                p = element(p);
            else
                p = pastChar(p, '>');  // TiXmlUnknown
            if (!p)
                return mVerdict;
        }
        return true;
    }

private:
    char at(const char* q) const { return q < mEnd ? *q : '\0'; }

    static bool isAlpha(char c)
    {
        const auto u = static_cast<unsigned char>(c);
        return u >= 127 || std::isalpha(u);
    }
    static bool isAlphaNum(char c)
    {
        const auto u = static_cast<unsigned char>(c);
        return u >= 127 || std::isalnum(u);
    }
    static bool isWhite(char c)
    {
        return c != '\0' && (std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r');
    }

    bool startsWith(const char* q, const char* s) const
    {
        const std::size_t n = std::strlen(s);
        return std::size_t(mEnd - q) >= n && std::memcmp(q, s, n) == 0;
    }
    bool startsWithIgnoringCase(const char* q, const char* s) const
    {
        for (; *s; ++q, ++s)
            if (q >= mEnd || std::tolower(static_cast<unsigned char>(*q)) != std::tolower(static_cast<unsigned char>(*s)))
                return false;
        return true;
    }
    const char* find(const char* q, const char* s) const
    {
        for (; q < mEnd; ++q)
            if (startsWith(q, s))
                return q;
        return nullptr;
    }
    const char* pastChar(const char* q, char c) const
    {
        const void* hit = std::memchr(q, c, std::size_t(mEnd - q));
        return hit ? static_cast<const char*>(hit) + 1 : mEnd;
    }
    const char* afterTerminator(const char* q, int length) const
    {
        return !q ? nullptr : q < mEnd ? q + length : mEnd;
    }

    // TiXmlBase::SkipWhiteSpace; in UTF-8 mode it also skips the three
    // byte sequences of byte-order marks and non-characters.
    const char* skipWhite(const char* q) const
    {
        while (q < mEnd) {
            if (mUtf8 && (startsWith(q, "\xEF\xBB\xBF") || startsWith(q, "\xEF\xBF\xBE") ||
                          startsWith(q, "\xEF\xBF\xBF"))) {
                q += 3;
                continue;
            }
            if (!isWhite(*q))
                break;
            ++q;
        }
        return q;
    }

    // TiXmlBase::ReadName; null when no name starts here.
    const char* readName(const char* q) const
    {
        if (!(isAlpha(at(q)) || at(q) == '_'))
            return nullptr;
        while (q < mEnd && (isAlphaNum(*q) || *q == '_' || *q == '-' || *q == '.' || *q == ':'))
            ++q;
        return q;
    }

    // TiXmlBase::ReadText up to `terminator`: the position of the
    // terminator, or the end. A numeric entity reads on to the next ';':
    // when there is none, or that stretch holds a character that ends a
    // construct, TinyXML and this scan may part, so the rest is counted
    // (null: the verdict is made). Each byte is looked at a bounded number
    // of times.
    const char* readText(const char* q, const char* terminator)
    {
        while (q < mEnd && !startsWith(q, terminator)) {
            if (*q == '&' && at(q + 1) == '#' && at(q + 2) != '\0') {
                const auto* semicolon = static_cast<const char*>(std::memchr(q + 2, ';', std::size_t(mEnd - q - 2)));
                if (!semicolon)
                    return countRest(q);
                for (const char* c = q; c < semicolon; ++c)
                    if (*c == '<' || *c == '>' || *c == '"' || *c == '\'')
                        return countRest(q);
                q = semicolon + 1;
                continue;
            }
            ++q;
        }
        return q;
    }

    // TiXmlDeclaration::Parse; at the top level the first declaration sets
    // the encoding mode for the rest of the document.
    const char* declaration(const char* q)
    {
        q += 5;
        std::string encoding;
        bool encodingRead = false;
        while (q < mEnd) {
            if (*q == '>') {
                ++q;
                if (mDepth == 0 && !mModeSet) {
                    mModeSet = true;
                    if (encoding.find('&') != std::string::npos)
                        return countRest(q);  // an entity could spell either mode
                    const bool utf8 = !encodingRead || encoding.empty() ||
                                      startsWithIgnoringCase(encoding, "UTF-8") ||
                                      startsWithIgnoringCase(encoding, "UTF8");
                    if (utf8 && !enterUtf8(q))
                        return nullptr;
                }
                return q;
            }
            q = skipWhite(q);
            const bool isEncoding = startsWithIgnoringCase(q, "encoding");
            if (isEncoding || startsWithIgnoringCase(q, "version") || startsWithIgnoringCase(q, "standalone")) {
                std::string value;
                q = attribute(q, &value);
                if (!q)
                    return nullptr;
                if (isEncoding) {
                    encoding = value;
                    encodingRead = true;
                }
            } else {
                while (q < mEnd && *q != '>' && !isWhite(*q))
                    ++q;
            }
        }
        return q;
    }

    static bool startsWithIgnoringCase(const std::string& text, const char* prefix)
    {
        const std::size_t n = std::strlen(prefix);
        if (text.size() < n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
                return false;
        return true;
    }

    // TiXmlAttribute::Parse: name, '=', a quoted or bare value. Null when
    // the verdict is made (the rest was counted).
    const char* attribute(const char* q, std::string* value)
    {
        const char* start = q;
        q = readName(q);
        if (!q)
            return countRest(start);
        q = skipWhite(q);
        if (at(q) != '=')
            return countRest(q);
        q = skipWhite(q + 1);
        if (q >= mEnd)
            return mEnd;
        if (*q == '"' || *q == '\'') {
            const char quote[2] = {*q, '\0'};
            const char* valueStart = q + 1;
            const char* close = readText(valueStart, quote);
            if (!close)
                return nullptr;
            if (value)
                value->assign(valueStart, close);
            return close < mEnd ? close + 1 : mEnd;
        }
        const char* valueStart = q;
        while (q < mEnd && !isWhite(*q) && *q != '/' && *q != '>') {
            if (*q == '"' || *q == '\'')
                return countRest(q);
            ++q;
        }
        if (value)
            value->assign(valueStart, q);
        return q;
    }

    // TiXmlElement::Parse up to the end of the start tag. TinyXML keeps the
    // element one level down as soon as it sees its '<' and name start,
    // even when the tag then fails; a tag ended by '>' opens that level for
    // what follows.
    const char* element(const char* p)
    {
        if (mDepth + 1 > mMax) {
            mVerdict = false;
            return nullptr;
        }
        const char* q = readName(skipWhite(p + 1));
        if (!q)
            return countRest(p + 1);
        long attributes = 0;
        for (;;) {
            q = skipWhite(q);
            if (q >= mEnd)
                return mEnd;
            if (*q == '/') {
                if (at(q + 1) != '>')
                    return countRest(q);
                return q + 2;
            }
            if (*q == '>') {
                ++mDepth;
                return q + 1;
            }
            // TiXmlElement::ReadValue's attribute loop: counted before it
            // is read, so that a count beyond the limits never reaches
            // TinyXML's comparisons of each attribute with all earlier ones.
            if (++attributes > mMaxElementAttributes || ++mAttributes > mMaxAttributes) {
                mVerdict = false;
                return nullptr;
            }
            q = attribute(q, nullptr);
            if (!q)
                return nullptr;
        }
    }

    // TinyXML reads in UTF-8 mode from here: a lead byte takes the next one
    // to three bytes whatever they are, so a broken sequence could hide a
    // '<' or a quote, or run past the end of the text.
    bool enterUtf8(const char* from)
    {
        mUtf8 = true;
        mModeSet = true;
        for (const char* q = from; q < mEnd; ++q) {
            const auto lead = static_cast<unsigned char>(*q);
            const int length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                                            : lead >= 0xF0 && lead <= 0xF4 ? 4 : 1;
            for (int i = 1; i < length; ++i)
                if (q + i >= mEnd || static_cast<unsigned char>(q[i]) < 0x80) {
                    mVerdict = false;
                    return false;
                }
        }
        return true;
    }

    // From `q` on, the scan no longer follows TinyXML: every '<' that could
    // start an element counts as one more level. Always null (the verdict is
    // made).
    // Every attribute TinyXML reads has its '=': their count bounds the
    // attributes of any one element and of the rest of the document.
    const char* countRest(const char* q)
    {
        long long depth = mDepth;
        long long equals = 0;
        for (; q < mEnd; ++q) {
            if (*q == '<' && q + 1 < mEnd && (isAlpha(q[1]) || q[1] == '_'))
                ++depth;
            else if (*q == '=')
                ++equals;
        }
        mVerdict = depth <= mMax && equals <= mMaxElementAttributes && mAttributes + equals <= mMaxAttributes;
        return nullptr;
    }

    const char* mBegin;
    const char* mEnd;
    int mMax;
    long mMaxElementAttributes;
    long long mMaxAttributes;
    long long mAttributes = 0;
    int mDepth = 0;
    bool mUtf8 = false;
    bool mModeSet = false;
    bool mVerdict = true;
};

}  // namespace

bool within(const char* text, std::size_t size, const Limits& limits)
{
    if (!text)
        return true;
    if (size > limits.bytes)
        return false;
    return Scan(text, size, limits).run();
}

bool within(const char* text, std::size_t size, int maxDepth)
{
    Limits limits;
    limits.depth = maxDepth;
    return within(text, size, limits);
}

}  // namespace XMLNesting
