/*
 * Pins down what escaped text, estimated text widths and salted ids come out as. Widths scale with
 * the font size: at size 10 a narrow character counts 5.8 and a wide one 10, so "abc" is 17.4.
 * Salting puts the salt's usable characters and a hyphen before an id and before the references to
 * it.
 */
#include <gtest/gtest.h>

#include "render/svg/salt.h"
#include "render/text.h"

namespace text_salt_test {

using kiv::render::svg::salt_ids;
using kiv::render::text::esc;
using kiv::render::text::estimate_text_width;

TEST(TextEsc, FiveCharactersEverywhere) {
  EXPECT_EQ(esc(R"(a<b & "c" 'd' >>)"), "a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt;&gt;");
  EXPECT_EQ(esc("Größe 日本"), "Größe 日本");
  EXPECT_EQ(esc(""), "");
}

TEST(TextEsc, DropsWhatXmlCannotHold) {
  // The explicit length of 8 keeps the bytes after the first NUL; the literal is split before c
  // because \x01c would be read as one longer escape.
  EXPECT_EQ(esc(std::string("a\0b\x01" "c\x1f\x0b\x0c", 8)), "abc");
  EXPECT_EQ(esc("tab\tline\nreturn\r"), "tab\tline\nreturn\r");
  EXPECT_EQ(esc("x\xEF\xBF\xBEy\xEF\xBF\xBFz\xEF\xBF\xBD"), "xyz\xEF\xBF\xBD");  // U+FFFE, U+FFFF go; U+FFFD stays
}

TEST(TextWidth, WideAndNarrowCharacters) {
  EXPECT_NEAR(estimate_text_width("abc", 10), 17.4, 1e-9);
  EXPECT_NEAR(estimate_text_width("日本語", 10), 30.0, 1e-9);
  EXPECT_NEAR(estimate_text_width("\xF0\x9F\x98\x80", 10), 10.0, 1e-9);  // U+1F600
  EXPECT_NEAR(estimate_text_width("\xF0\x9F\x9A\x80", 10), 5.8, 1e-9);   // U+1F680
  EXPECT_NEAR(estimate_text_width("é", 10), 5.8, 1e-9);                  // one character, two bytes
  EXPECT_EQ(estimate_text_width("", 12), 0.0);
}

TEST(SaltIds, PrefixesIdsThenReferences) {
  const std::string doc = R"x(<g id="p1"/><rect fill="url(#p1)"/>)x";
  EXPECT_EQ(salt_ids(doc, "Fig 2/a"), R"x(<g id="Fig2a-p1"/><rect fill="url(#Fig2a-p1)"/>)x");
  EXPECT_EQ(salt_ids(salt_ids(doc, "a"), "a"), R"x(<g id="a-a-p1"/><rect fill="url(#a-a-p1)"/>)x");
  // None of these salts holds a character that an id keeps, so the document comes back as it was,
  // without a bare hyphen as prefix.
  for (const char* salt : {"", "  ", "./!", "ä€"}) EXPECT_EQ(salt_ids(doc, salt), doc) << salt;
  const std::string no_ids = R"x(<rect fill="url(#p1)"/>)x";
  EXPECT_EQ(salt_ids(no_ids, "a"), no_ids);
}

}  // namespace text_salt_test
