// The keys a property list holds twice in one dictionary, by their path.
#include "platform/foundation/PropertyListDuplicateKeys.h"

#include <gtest/gtest.h>

namespace {

// Wraps the XML of one root value in the header and the plist element, so that a case spells out
// only its own part.
QByteArray plist(const char* root)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">")
        + root + "</plist>\n";
}

TEST(PropertyListDuplicateKeysTest, EachKeyHeldTwiceIsNamedOnceByItsPath)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList keys;
    };
    // Names in a path are joined by dots and list positions stand in brackets, counted from 0: in
    // list[1].p the string "s" is element 0 and the dictionary element 1. A key given three times
    // is still named once.
    const QList<Case> cases = {
        {"none", plist("<dict><key>a</key><integer>1</integer><key>b</key><dict><key>a</key><true/></dict></dict>"), {}},
        {"top level, three times",
         plist("<dict><key>a</key><integer>1</integer><key>a</key><string>x</string><key>a</key><false/></dict>"), {"a"}},
        {"inside a list's item, after nested values",
         plist("<dict><key>list</key><array><string>s</string><dict><key>k</key><array><integer>1</integer></array>"
               "<key>p</key><string>1</string><key>p</key><string>2</string></dict></array>"
               "<key>z</key><dict/><key>z</key><integer>3</integer></dict>"),
         {"list[1].p", "z"}},
        {"a list at the root", plist("<array><dict><key>x</key><data>AA==</data><key>x</key><real>1</real></dict></array>"),
         {"[0].x"}},
        {"binary, cut short", QByteArray("bplist00\xd1\x01\x02", 11), {}},
        {"no well-formed XML", "<plist><dict><key>a</key><key>a</key>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Input that cannot be read as XML, be it binary or malformed, yields an empty list, the
        // same answer as for a list without duplicates.
        EXPECT_EQ(kx::ns::duplicateKeys(c.bytes), c.keys);
    }
}

} // namespace
