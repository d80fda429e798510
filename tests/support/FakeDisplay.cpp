/*
 * Swaps in a display metrics reader that copies one set of values shared by the whole file, filled
 * before the swap; the destructor puts the previous reader back.
 */
#include "tests/support/FakeDisplay.h"

namespace TestSupport {

namespace {
DisplayMetrics g_fake;
void ReadFake(DisplayMetrics* metrics) {
    *metrics = g_fake;
}
} // namespace

FakeDisplay::FakeDisplay(float dpi, int workWidth, int workHeight, int captionHeight, int left, int top) {
    g_fake.dpiX = dpi;
    g_fake.dpiY = dpi;
    g_fake.workArea = {left, top, left + workWidth, top + workHeight};
    g_fake.captionHeight = captionHeight;
    m_previous = SetDisplayMetricsReader(&ReadFake);
}

FakeDisplay::~FakeDisplay() {
    SetDisplayMetricsReader(m_previous);
}

} // namespace TestSupport
