#include "svg_check.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <librsvg/rsvg.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace kiv_cli::testing {

namespace {

// The well-formedness check of libxml2's parser (what `xmllint --noout`
// runs), in this process: no helper process a document.
void expect_well_formed(const std::string& svg, const std::string& what) {
  xmlResetLastError();
  xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "document.svg", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) {
    const xmlError* error = xmlGetLastError();
    ADD_FAILURE() << what << ": not well-formed XML: "
                  << (error && error->message ? error->message : "no reason given") << " (line "
                  << (error ? error->line : 0) << ")\n"
                  << svg.substr(0, 2000);
    return;
  }
  xmlFreeDoc(doc);
}

// Draws the document into a small fixed viewport: what counts is that librsvg
// takes it without an error, not the pixels.
void expect_drawable(const std::string& svg, const std::string& what) {
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  if (handle == nullptr) {
    ADD_FAILURE() << what << ": librsvg cannot load it: " << (error ? error->message : "no reason given");
    if (error) g_error_free(error);
    return;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 150);
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport{0, 0, 200, 150};
  if (!rsvg_handle_render_document(handle, cr, &viewport, &error)) {
    ADD_FAILURE() << what << ": librsvg cannot draw it: " << (error ? error->message : "no reason given");
    if (error) g_error_free(error);
  }
  EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS) << what;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  g_object_unref(handle);
}

}  // namespace

void expect_valid_svg(const std::string& svg, const std::string& what) {
  expect_well_formed(svg, what);
  expect_drawable(svg, what);
}

}  // namespace kiv_cli::testing
