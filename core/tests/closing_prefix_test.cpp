// The document's id prefix: which text its hash reads (lines as the document
// shows them once the name and frame displays are left out, lines naming a
// panel left out whole, "\r\n" as "\n"), and that its value never changes.
#include <gtest/gtest.h>

#include <string>

#include "render/svg/closing.h"

namespace closing_prefix_test {

namespace svg = kiv::render::svg;

// A drawing of many lines: a clip id, glyphs that use it, a panel's line
// every thousand, a hidden frame now and then and a few "\r\n" endings.
std::string many_lines() {
  std::string d = "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" aria-label=\"Points\">\n  <clipPath id=\"c\"/>\n";
  for (int i = 0; i < 20000; ++i) {
    if (i % 1000 == 7) d += "  <g data-kiv-panel=\"" + std::to_string(i) + "\"/>\n";
    d += "    <circle cx=\"" + std::to_string(i) + "\" r=\"4.50\" fill=\"url(#c)\"";
    if (i % 777 == 3) d += " display=\"none\"";
    d += i % 5000 == 9 ? "/>\r\n" : "/>\n";
  }
  return d + "</svg>\n";
}

TEST(ClosingPrefix, ValuesStayTheSame) {
  // Documents keep their prefix from one version to the next.
  struct Case {
    std::string doc;
    const char* prefix;
  };
  const Case cases[] = {
      {"<svg id=\"a\">\r\n<g/>\r\n", "ge74cf8572e5e7de2-"},
      {"<g data-kiv-panel=\"1\"/>\n<g id=\"a\"/>\n<g data-kiv-panel=\"2\"/>\n<circle/>\n", "ga3569456f3094353-"},
      {"data-kiv-\npanel id=\"x\"\n", "g20f6782f3bc98e77-"},
      {"a\rb id=\"z\"\n", "gf2e199d8082f3ca3-"},
      {many_lines(), "g81e57d4290966151-"},
  };
  for (const Case& c : cases) EXPECT_EQ(svg::document_prefix(c.doc), c.prefix) << c.doc.substr(0, 80);
}

TEST(ClosingPrefix, SameTextSamePrefix) {
  // Pairs whose hashed text is the same.
  const std::pair<const char*, const char*> pairs[] = {
      // "\r\n" reads as "\n".
      {"<svg id=\"a\">\r\n<g/>\r\n", "<svg id=\"a\">\n<g/>\n"},
      // A hidden display between "\r" and "\n" leaves "\r\n".
      {"<g id=\"a\"\r display=\"none\"\n<g/>\n", "<g id=\"a\"\n<g/>\n"},
      // A panel's name joined across a left-out display leaves its line out;
      // a last line without a line feed reads as one with.
      {"<g id=\"a\"/>\n<g data-kiv-pa display=\"none\"nel/>\n<g/>\n", "<g id=\"a\"/>\n<g/>"},
      // The root's line names a panel once its name is left out; so does a
      // last line without a line feed.
      {"<svg role=\"img\" aria-label=\"x\" data-kiv-panel=\"1\">\n<g id=\"a\"/>\n",
       "<g id=\"a\"/>\n<g data-kiv-panel=\"2\"/>"},
  };
  for (const auto& [a, b] : pairs) {
    const auto pa = svg::document_prefix(a);
    ASSERT_TRUE(pa) << a;
    EXPECT_EQ(pa, svg::document_prefix(b)) << a;
  }
  // A panel's name split by a line feed is no panel's name.
  EXPECT_NE(svg::document_prefix("<g id=\"a\"/>\ndata-kiv-\npanel\n"), svg::document_prefix("<g id=\"a\"/>\n"));
}

TEST(ClosingPrefix, EveryIdAndReferenceOfALargeDrawing) {
  std::string doc = many_lines();
  const std::string before = doc;
  const auto prefix = svg::document_prefix(doc);
  ASSERT_TRUE(prefix);
  svg::prefix_ids(doc);
  EXPECT_EQ(doc.size(), before.size() + 20001 * prefix->size());
  // Taking every prefix out again gives the drawing back.
  std::string back;
  for (std::size_t at = 0;;) {
    const std::size_t found = doc.find(*prefix, at);
    back.append(doc, at, found == std::string::npos ? std::string::npos : found - at);
    if (found == std::string::npos) break;
    EXPECT_TRUE(doc.compare(found - 4, 4, "id=\"") == 0 || doc.compare(found - 5, 5, "url(#") == 0) << found;
    at = found + prefix->size();
  }
  EXPECT_EQ(back, before);
}

}  // namespace closing_prefix_test
