#include "svg_check.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <librsvg/rsvg.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace kiv_cli::testing {

namespace {

void expect_well_formed(const std::string& svg, const std::string& what) {
  char path[] = "/tmp/kiv-svg-check-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    std::ofstream f(path, std::ios::binary);
    f << svg;
  }
  const std::string cmd = std::string("xmllint --noout ") + path + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string report;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) report.append(buf, n);
  const int status = pclose(p);
  std::remove(path);
  EXPECT_EQ(status, 0) << what << ": not well-formed XML:\n" << report.substr(0, 2000);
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
