#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <stdexcept>
#include <string>

#include <sys/resource.h>

#include "foundation/hfile.h"
#include "foundation/translation.h"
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
        {"declaration.xml", "<?xml version=\"1.0\" ?>\n<Probe Number=\"1\" />\n"},
        {"comment.xml", "<!-- preset -->\n<Probe Number=\"1\" />\n"},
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
    for (const char* text : {"", "   ", "<!-- c --><Probe />", "plain"}) {
        EXPECT_EQ(errorOf([&] { p.fromXMLString(text); }), textDamaged) << text;
    }

    // The subclass's own errors pass through unchanged.
    EXPECT_EQ(errorOf([&] { p.fromXMLString("<Other />"); }), "not a probe");
}

TEST(XMLSerial, TruncatedDocumentHandsOverWhatWasRead)
{
    const std::string dir = scratchDir("xml-truncated");
    writeFile(dir + "cut.xml", "<Probe Number=\"5\" Label=\"y\">\n    <Child>\n        <Le");
    Probe p;
    p.readFromXMLFile(dir + "cut.xml");
    EXPECT_EQ(p.number, 5);
    EXPECT_EQ(p.label, "y");
}

TEST(XMLSerial, FailedWritesLeaveNoFileAndKeepTheOldOne)
{
    const std::string dir = scratchDir("xml-write-fail");
    const std::string cannot = std::string(LLL("Cannot write to", 10222)) + " ";
    Probe p;
    p.number = 1;

    const std::string nowhere = dir + "no-such-folder/probe.xml";
    EXPECT_EQ(errorOf([&] { p.writeToXMLFile(nowhere); }), cannot + nowhere);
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

    EXPECT_EQ(error, cannot + target);
    EXPECT_EQ(readText(target), before);
    std::vector<hfilename> names;
    hfile::getFileListInDir(dir, names);
    EXPECT_EQ(names.size(), 1u);

    // A folder in the target's place cannot be replaced.
    const std::string folder = dir + "folder.xml";
    ASSERT_TRUE(hfile::makePath(folder));
    EXPECT_EQ(errorOf([&] { p.writeToXMLFile(folder); }), cannot + folder);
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
