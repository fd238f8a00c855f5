// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <stdexcept>
#include <string>

#include <algorithm>
#include <chrono>
#include <future>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/hfile.h"
#include "foundation/translation.h"
#include "foundation/xmlnesting.h"
#include "foundation/xmlserial.h"
#include "tests/support/test_util.h"

namespace {

using ruvo::test::readText;
using ruvo::test::scratchDir;
using ruvo::test::writeFile;

// Reading and writing report their failures as std::runtime_error.
const auto errorOf = ruvo::test::errorOf<std::runtime_error>;

// A small object with attributes and nested children, enough to show the
// layout of files and texts.
class Probe : public TXMLSerial
{
public:
    int number = 0;
    std::string label;
    std::string payload;  // a large child text when a big file is wanted

    void toXMLNode(TiXmlElement& element) const override
    {
        element.SetValue("Probe");
        element.SetAttribute("Number", number);
        element.SetAttribute("Label", label);
        TiXmlElement child("Child");
        TiXmlElement grandchild("Leaf");
        grandchild.SetAttribute("Payload", payload);
        child.InsertEndChild(grandchild);
        element.InsertEndChild(child);
    }
    void fromXMLNode(const TiXmlElement& element) override
    {
        if (element.ValueStr() != "Probe")
            throw std::runtime_error("not a probe");
        number = 0;
        label.clear();
        XMLValues::queryIntAttribute(element, "Number", number);
        if (const std::string* l = element.Attribute(std::string("Label")))
            label = *l;
    }
};

TEST(XMLSerial, FileStartsWithTheRootAndIsIndented)
{
    const std::string dir = scratchDir("xml-file");
    Probe p;
    p.number = 42;
    p.label = "a<b & \"c\"";
    p.writeToXMLFile(dir + "probe.xml");

    EXPECT_EQ(readText(dir + "probe.xml"),
              // TinyXML quotes a value holding '"' with single quotes.
              "<Probe Number=\"42\" Label='a&lt;b &amp; &quot;c&quot;'>\n"
              "    <Child>\n"
              "        <Leaf Payload=\"\" />\n"
              "    </Child>\n"
              "</Probe>\n");

    Probe back;
    back.readFromXMLFile(dir + "probe.xml");
    EXPECT_EQ(back.number, 42);
    EXPECT_EQ(back.label, p.label);

    // Rewriting replaces the file and leaves no temporary beside it.
    p.number = 7;
    p.writeToXMLFile(dir + "probe.xml");
    back.readFromXMLFile(dir + "probe.xml");
    EXPECT_EQ(back.number, 7);
    std::vector<hfilename> names;
    hfile::getFileListInDir(dir, names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].str(), "probe.xml");
}

TEST(XMLSerial, StringIsOneLineWithoutIndentation)
{
    Probe p;
    p.number = -3;
    p.label = "x";
    EXPECT_EQ(p.toXMLString(),
              "<Probe Number=\"-3\" Label=\"x\"><Child><Leaf Payload=\"\" /></Child></Probe>");
    std::string out = "old contents";
    p.toXMLString(out);
    EXPECT_EQ(out, p.toXMLString());

    Probe back;
    back.fromXMLString(out);
    EXPECT_EQ(back.number, -3);
    EXPECT_EQ(back.label, "x");
}

TEST(XMLSerial, DamagedInputsGiveTranslatedErrors)
{
    const std::string dir = scratchDir("xml-damaged");
    const std::string damaged = LLL("is damaged", 10223);
    const std::pair<const char*, const char*> files[] = {
        {"doctype.xml", "<!DOCTYPE probe>\n<Probe Number=\"1\" />\n"},
        {"two-declarations.xml", "<?xml version=\"1.0\" ?><?xml version=\"1.0\" ?><Probe Number=\"1\" />"},
        {"declaration-only.xml", "<?xml version=\"1.0\" ?>\n<!-- nothing -->\n"},
        {"empty.xml", ""},
        {"text.xml", "just text"},
    };
    for (const auto& [name, content] : files) {
        writeFile(dir + name, content);
        Probe p;
        EXPECT_EQ(errorOf([&] { p.readFromXMLFile(dir + name); }), dir + name + " " + damaged) << name;
    }
    Probe p;
    EXPECT_EQ(errorOf([&] { p.readFromXMLFile(dir + "missing.xml"); }),
              dir + "missing.xml " + damaged);

    const std::string textDamaged = LLL("XML string is damaged.", 10224);
    for (const char* text : {"", "   ", "<!-- c -->", "plain", "text<Probe />"}) {
        EXPECT_EQ(errorOf([&] { p.fromXMLString(text); }), textDamaged) << text;
    }

    // The subclass's own errors pass through unchanged.
    EXPECT_EQ(errorOf([&] { p.fromXMLString("<Other />"); }), "not a probe");
}

// Files written by other XML tools start with a declaration and may carry
// comments before the root (line ends of any kind).
TEST(XMLSerial, LeadingDeclarationAndCommentsAreAccepted)
{
    const std::string dir = scratchDir("xml-declared");
    const char* const texts[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Probe Number=\"4\" Label=\"\xC3\xA4\" />\n",
        "<?xml version='1.0'?>\r\n<!-- saved by hand -->\r\n<!-- twice -->\r\n<Probe Number=\"4\" Label=\"\xC3\xA4\"/>",
        "\xEF\xBB\xBF<?xml version=\"1.0\"?><Probe Number=\"4\" Label=\"\xC3\xA4\"><!-- inside --></Probe>",
        "<!-- no declaration --><Probe Number=\"4\" Label=\"\xC3\xA4\"/>",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        writeFile(dir + "p.xml", text);
        Probe fromFile;
        fromFile.readFromXMLFile(dir + "p.xml");
        EXPECT_EQ(fromFile.number, 4);
        EXPECT_EQ(fromFile.label, "\xC3\xA4");
        Probe fromText;
        fromText.fromXMLString(text);
        EXPECT_EQ(fromText.number, 4);
    }
}

// A named pipe (or a folder) named as a preset is refused at once as
// damaged: opening it must not wait for a writer.
TEST(XMLSerial, NamedPipeIsRefusedWithoutWaiting)
{
    const std::string dir = scratchDir("xml-fifo");
    const std::string pipe = dir + "pipe.xml";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_TRUE(hfile::makePath(dir + "folder.xml"));
    for (const std::string& path : {pipe, dir + "folder.xml"}) {
        auto read = std::async(std::launch::async, [&] {
            Probe p;
            return errorOf([&] { p.readFromXMLFile(path); });
        });
        if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let the blocked open go before failing.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            read.wait();
            if (fd >= 0)
                ::close(fd);
            FAIL() << "reading a named pipe blocked";
        }
        EXPECT_EQ(read.get(), path + " " + LLL("is damaged", 10223));
    }
}

// A document nested deeper than the readers' bound is refused before the
// parser sees it (TinyXML recurses per level: 100,000 levels overflow the
// stack), with the readers' usual message; up to the bound it reads.
TEST(XMLSerial, DeepNestingIsRefusedAsDamaged)
{
    const auto nested = [](int depth) {
        std::string text = "<Probe Number=\"9\">";
        for (int i = 1; i < depth; ++i)
            text += "<Child>";
        for (int i = 1; i < depth; ++i)
            text += "</Child>";
        return text + "</Probe>";
    };
    Probe p;
    p.fromXMLString(nested(XMLNesting::kMaxDepth));
    EXPECT_EQ(p.number, 9);
    const std::string damaged = LLL("XML string is damaged.", 10224);
    EXPECT_EQ(errorOf([&] { p.fromXMLString(nested(XMLNesting::kMaxDepth + 1)); }), damaged);
    EXPECT_EQ(errorOf([&] { p.fromXMLString(nested(100000)); }), damaged);

    const std::string dir = scratchDir("xml-deep");
    writeFile(dir + "deep.xml", nested(100000));
    EXPECT_EQ(errorOf([&] { p.readFromXMLFile(dir + "deep.xml"); }), dir + "deep.xml " + LLL("is damaged", 10223));
}

// The gate against TinyXML itself: for each text, what the gate lets
// through TinyXML builds no deeper than the bound, and ordinary documents
// (many siblings, text, comments, entities, UTF-8) pass. The tricky cases
// hide end tags where TinyXML reads no end tag (quoted values, comments,
// CDATA, declarations, numeric entities, broken UTF-8).
TEST(XMLNesting, GateNeverLetsTinyXMLGoDeeperThanTheBound)
{
    const int bound = XMLNesting::kMaxDepth;
    const auto repeat = [](const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    const auto depthOf = [](const std::string& text) {
        TiXmlDocument doc;
        doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        int deepest = 0;
        std::vector<std::pair<const TiXmlNode*, int>> stack{{&doc, 0}};
        while (!stack.empty()) {
            const auto [node, depth] = stack.back();
            stack.pop_back();
            if (node->ToElement())
                deepest = std::max(deepest, depth);
            for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling())
                stack.emplace_back(c, depth + 1);
        }
        return deepest;
    };
    struct Case
    {
        std::string text;
        bool passes;  // what the gate should answer
    };
    const int over = bound + 8;
    const Case cases[] = {
        {repeat("<a>", bound) + repeat("</a>", bound), true},
        {repeat("<a>", bound + 1) + repeat("</a>", bound + 1), false},
        {repeat("<a>", bound - 1) + "<b/>" + repeat("</a>", bound - 1), true},
        // An empty element, or one whose tag never ends, lies a level down.
        {repeat("<a>", bound) + "<b/>" + repeat("</a>", bound), false},
        {repeat("<a>", bound) + "<b", false},
        {"<r>" + repeat("<a x=\"1\"/><b>t&amp;&#233;&#x41;\xC3\xA4</b><!-- c --><![CDATA[<a>]]>", 5000) + "</r>", true},
        {"<r>" + repeat("<a><b><c/></b></a>\n", 3000) + "</r>", true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- x -->" + repeat("<a>", bound) + "\xE2\x82\xAC" + repeat("</a>", bound), true},
        // End tags the gate must not believe.
        {repeat("<a x=\"</a>\">", over), false},
        {repeat("<a x='</a>'>", over), false},
        {repeat("<a><!-- </a> -->", over), false},
        {repeat("<a><![CDATA[</a>]]>", over), false},
        {repeat("<a><?xml version=\"</a>\"?>", over), false},
        {repeat("<a><?xml encoding='</a>'?>", over), false},
        {repeat("<a>&#x</a>x41;", over), false},
        {repeat("<a>&#</a>#65;", over), false},
        {repeat("<a x=\"&#x\"x41;\"></a>", over), false},
        {"<?xml version=\"1.0\"?>" + repeat("<a>\xC3</a>", over), false},
        {"\xEF\xBB\xBF" + repeat("<a>\xE2\x82</a>", over), false},
        {"<?xml?><r>" + repeat("<a\xEF\xBB\xBF>", over), false},
        // Text after a NUL is not parsed.
        {repeat("<a>", 3) + std::string(1, '\0') + repeat("<a>", over), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 120));
        const bool passes = XMLNesting::within(c.text.data(), c.text.size());
        EXPECT_EQ(passes, c.passes);
        if (passes) {
            EXPECT_LE(depthOf(c.text), bound);
        }
    }
}

// The gate bounds the attributes of one element and of a whole document,
// counted the way TinyXML reads them (a '=' inside a quoted value is no
// attribute; after a construct the gate cannot follow, every '=' counts).
TEST(XMLNesting, GateBoundsAttributesPerElementAndInAll)
{
    const auto attributes = [](int n, const std::string& value = "1") {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += " a" + std::to_string(i) + "=\"" + value + "\"";
        return s;
    };
    const auto elements = [&](int count, int each) {
        std::string s = "<r>";
        for (int i = 0; i < count; ++i)
            s += "<e" + attributes(each) + "/>";
        return s + "</r>";
    };
    const long per = XMLNesting::kMaxElementAttributes;
    XMLNesting::Limits small;
    small.attributes = 1000;
    struct Case
    {
        std::string text;
        XMLNesting::Limits limits;
        bool passes;
    };
    const Case cases[] = {
        {"<r" + attributes(per) + "/>", {}, true},
        {"<r" + attributes(per + 1) + "/>", {}, false},
        {"<r" + attributes(per + 1) + ">", {}, false},              // a tag that never ends
        {"<r" + attributes(10000) + "/>", {}, false},                // 99 KB: 4 s for TinyXML
        {"<r x=\"" + std::string(5000, '=') + "\"/>", {}, true},   // '=' in a value
        {elements(1000, 84), {}, true},                              // the equalizer's bands, many times
        {elements(10, 100), small, true},
        {elements(11, 100), small, false},
        // After an entity the gate cannot follow, each '=' may be an attribute.
        {"<r>&#x" + attributes(per + 1), {}, false},
        {"<r>&#x" + attributes(per), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        EXPECT_EQ(XMLNesting::within(c.text.data(), c.text.size(), c.limits), c.passes);
    }
}

// A file cut anywhere (a copy that stopped, a full disk) is refused whole:
// nothing of what was read before the cut reaches the object. The whole
// file, and one with line ends of another system, still reads.
TEST(XMLSerial, CutFilesAreRefusedWhole)
{
    const std::string dir = scratchDir("xml-truncated");
    Probe written;
    written.number = 5;
    written.label = "y";
    written.payload = "z";
    written.writeToXMLFile(dir + "whole.xml");
    const std::string whole = readText(dir + "whole.xml");
    const std::string damaged = " " + std::string(LLL("is damaged", 10223));
    for (std::size_t length = 1; length < whole.size(); ++length) {
        const std::string text = whole.substr(0, length);
        // Up to the root's end tag; what follows it is only the line end.
        if (text.size() >= whole.find("</Probe>") + 8)
            break;
        SCOPED_TRACE(text);
        writeFile(dir + "cut.xml", text);
        Probe p;
        p.number = 77;
        EXPECT_EQ(errorOf([&] { p.readFromXMLFile(dir + "cut.xml"); }), dir + "cut.xml" + damaged);
        EXPECT_EQ(p.number, 77);
    }
    std::string crlf;
    for (char c : whole)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& text : {whole, whole.substr(0, whole.size() - 1), crlf}) {
        writeFile(dir + "read.xml", text);
        Probe p;
        p.readFromXMLFile(dir + "read.xml");
        EXPECT_EQ(p.number, 5);
        EXPECT_EQ(p.label, "y");
    }
}

TEST(XMLSerial, FailedWritesLeaveNoFileAndKeepTheOldOne)
{
    const std::string dir = scratchDir("xml-write-fail");
    const std::string cannot = "Cannot save ";
    Probe p;
    p.number = 1;

    const std::string nowhere = dir + "no-such-folder/probe.xml";
    EXPECT_EQ(errorOf([&] { p.writeToXMLFile(nowhere); }), cannot + nowhere + ": No such file or directory");
    EXPECT_FALSE(hfile::exists(nowhere));

    // A write that runs out of room half-way (here: the file size limit)
    // must not damage the preset that was there before.
    const std::string target = dir + "preset.xml";
    p.writeToXMLFile(target);
    const std::string before = readText(target);

    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Probe big;
    big.number = 2;
    big.payload.assign(100000, 'x');
    const std::string error = errorOf([&] { big.writeToXMLFile(target); });
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(error, cannot + target + ": File too large");
    EXPECT_EQ(readText(target), before);
    std::vector<hfilename> names;
    hfile::getFileListInDir(dir, names);
    EXPECT_EQ(names.size(), 1u);

    // A folder in the target's place cannot be replaced.
    const std::string folder = dir + "folder.xml";
    ASSERT_TRUE(hfile::makePath(folder));
    EXPECT_EQ(errorOf([&] { p.writeToXMLFile(folder); }), cannot + folder + ": Is a directory");
    EXPECT_TRUE(hfile::dirExists(folder));
}

TEST(XMLValues, NumbersAreWrittenInFull)
{
    const std::pair<double, const char*> doubles[] = {
        {220.5, "220.5"},           {1.0 / 3.0, "0.3333333333"}, {-0.0001234567891234, "-0.0001234567891"},
        {1e20, "1e+20"},            {0.0, "0"},                  {123456789012.0, "1.23456789e+11"},
        {1234567890.0, "1234567890"}};
    for (const auto& [value, text] : doubles)
        EXPECT_EQ(XMLValues::formatDouble(value), text) << value;

    EXPECT_EQ(XMLValues::formatInt64(LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(XMLValues::formatInt64(5000000000LL), "5000000000");

    TiXmlElement e("E");
    XMLValues::setInt64Attribute(e, "Big", 5000000000LL);
    XMLValues::setDoubleAttribute(e, "Len", 220.5);
    long long big = 0;
    double len = 0;
    EXPECT_TRUE(XMLValues::queryInt64Attribute(e, "Big", big));
    EXPECT_EQ(big, 5000000000LL);
    EXPECT_TRUE(XMLValues::queryDoubleAttribute(e, "Len", len));
    EXPECT_EQ(len, 220.5);
    int small = 0;
    EXPECT_FALSE(XMLValues::queryIntAttribute(e, "Big", small)) << "does not fit 32 bits";
}

TEST(XMLValues, QueriesAcceptALeadingNumberOnly)
{
    struct Case {
        const char* text;
        bool ok;
        long long value;
    };
    const Case cases[] = {
        {"12", true, 12},   {"-7", true, -7},   {" 8", true, 8},   {"+9", true, 9},
        {"15abc", true, 15}, {"abc", false, 0}, {"", false, 0},    {"-", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        TiXmlElement e("E");
        e.SetAttribute("A", c.text);
        long long v = -1;
        EXPECT_EQ(XMLValues::queryInt64Attribute(e, "A", v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, -1) << "value untouched: " << c.text;
    }
    TiXmlElement e("E");
    int i = 3;
    double d = 3;
    EXPECT_FALSE(XMLValues::queryIntAttribute(e, "Missing", i));
    EXPECT_FALSE(XMLValues::queryDoubleAttribute(e, "Missing", d));
    EXPECT_EQ(i, 3);
    e.SetAttribute("D", "2.5e3x");
    EXPECT_TRUE(XMLValues::queryDoubleAttribute(e, "D", d));
    EXPECT_EQ(d, 2500.0);
    e.SetAttribute("D", "x2.5");
    EXPECT_FALSE(XMLValues::queryDoubleAttribute(e, "D", d));
}

}  // namespace
