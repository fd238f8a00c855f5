#include "foundation/xmlserial.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/hfile.h"
#include "foundation/translation.h"

namespace {

// The object as the root of a document: an element "Noname" that the
// subclass renames and fills.
void buildDocument(const TXMLSerial& object, TiXmlDocument& doc)
{
    TiXmlElement element("Noname");
    object.toXMLNode(element);
    doc.InsertEndChild(element);
}

// The root element of a loaded document, or null when the document is
// empty or starts with something else (a declaration, a comment, text).
const TiXmlElement* firstElement(const TiXmlDocument& doc)
{
    const TiXmlNode* first = doc.FirstChild();
    return first ? first->ToElement() : nullptr;
}

// A name beside `target` for the new content. The write goes there first
// and replaces the target by rename only when it is complete, so a failed
// write (disk full, I/O error) never leaves a damaged preset behind.
std::string siblingTemporaryName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    return target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Creates the temporary file (never an existing file or a link) with the
// permissions a plain fopen("w") would have given the target.
FILE* createSibling(const std::string& path, const std::string& target)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);
    FILE* file = ::fdopen(fd, "w");
    if (!file)
        ::close(fd);
    return file;
}

// Skips the white space and the '+' sign that scanf-style number reading
// accepts before a number.
const char* numberStart(const char* p)
{
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '+' && p[1] != '-' && p[1] != '+')
        ++p;
    return p;
}

}  // namespace

void TXMLSerial::writeToXMLFile(const hfilename& file) const
{
    TiXmlDocument doc;
    buildDocument(*this, doc);

    const std::string target = file.str();
    const std::string temporary = siblingTemporaryName(target);
    FILE* out = createSibling(temporary, target);
    bool written = false;
    if (out) {
        written = doc.SaveFile(out);
        written = std::fflush(out) == 0 && written && !std::ferror(out);
        written = ::fsync(::fileno(out)) == 0 && written;
        // Closing can still report a failed write.
        written = std::fclose(out) == 0 && written;
        written = written && std::rename(temporary.c_str(), target.c_str()) == 0;
        if (!written)
            hfile::remove(temporary);
    }
    if (!written)
        throw std::runtime_error(std::string(LLL("Cannot write to", 10222)) + " " + target);
}

void TXMLSerial::readFromXMLFile(const hfilename& file)
{
    TiXmlDocument doc;
    FILE* in = hfile::fopen(file, "rb");
    if (in) {
        // A parse that stops part-way keeps what it read; the subclass
        // decides what is missing.
        doc.LoadFile(in, TIXML_DEFAULT_ENCODING);
        hfile::fclose(in);
    }
    const TiXmlElement* root = firstElement(doc);
    if (!root)
        throw std::runtime_error(file.str() + " " + LLL("is damaged", 10223));
    fromXMLNode(*root);
}

void TXMLSerial::toXMLString(std::string& out) const
{
    TiXmlDocument doc;
    buildDocument(*this, doc);
    std::string text;
    text << *doc.FirstChildElement();  // stream printing: no indentation, no line breaks
    out = std::move(text);
}

std::string TXMLSerial::toXMLString() const
{
    std::string text;
    toXMLString(text);
    return text;
}

void TXMLSerial::fromXMLString(const std::string& text)
{
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    const TiXmlElement* root = firstElement(doc);
    if (!root)
        throw std::runtime_error(LLL("XML string is damaged.", 10224));
    fromXMLNode(*root);
}

namespace XMLValues {

// Numbers are formatted and parsed without the C locale: the toolkit sets
// the user's locale at start-up, and a decimal comma must never reach a
// saved file.

std::string formatDouble(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::general, 10);
    return std::string(buffer, result.ptr);
}

std::string formatInt64(long long value)
{
    return std::to_string(value);
}

void setDoubleAttribute(TiXmlElement& element, const char* name, double value)
{
    element.SetAttribute(name, formatDouble(value));
}

void setInt64Attribute(TiXmlElement& element, const char* name, long long value)
{
    element.SetAttribute(name, formatInt64(value));
}

bool queryInt64Attribute(const TiXmlElement& element, const char* name, long long& value)
{
    const std::string* text = element.Attribute(std::string(name));
    if (!text)
        return false;
    const char* begin = numberStart(text->c_str());
    const char* end = text->c_str() + text->size();
    long long parsed = 0;
    const auto result = std::from_chars(begin, end, parsed);
    if (result.ec != std::errc())
        return false;
    value = parsed;
    return true;
}

bool queryIntAttribute(const TiXmlElement& element, const char* name, int& value)
{
    long long wide = 0;
    if (!queryInt64Attribute(element, name, wide) || wide < INT_MIN || wide > INT_MAX)
        return false;
    value = static_cast<int>(wide);
    return true;
}

bool queryDoubleAttribute(const TiXmlElement& element, const char* name, double& value)
{
    const std::string* text = element.Attribute(std::string(name));
    if (!text)
        return false;
    const char* begin = numberStart(text->c_str());
    const char* end = text->c_str() + text->size();
    double parsed = 0;
    const auto result = std::from_chars(begin, end, parsed);
    if (result.ec != std::errc())
        return false;
    value = parsed;
    return true;
}

}  // namespace XMLValues
