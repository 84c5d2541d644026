// The format table's container identifiers are the platform's own: the host
// asks the codecs for a format by them.
#include <windows.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include <string.h>

#include "host/format/image_format.h"

namespace {

TEST(FormatTable, ContainersAreThePlatformsOwn) {
    const struct {
        ImageFormat format;
        GUID container;
    } cases[] = {{ImageFormat::Png, GUID_ContainerFormatPng},
                 {ImageFormat::Jpeg, GUID_ContainerFormatJpeg},
                 {ImageFormat::Tiff, GUID_ContainerFormatTiff},
                 {ImageFormat::Bmp, GUID_ContainerFormatBmp},
                 {ImageFormat::Gif, GUID_ContainerFormatGif}};
    for (const auto& c : cases) {
        const ContainerId& id = InfoOf(c.format).container;
        EXPECT_EQ(id.data1, c.container.Data1);
        EXPECT_EQ(id.data2, c.container.Data2);
        EXPECT_EQ(id.data3, c.container.Data3);
        EXPECT_EQ(memcmp(id.data4, c.container.Data4, 8), 0);
    }
}

}  // namespace
