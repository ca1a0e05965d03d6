// Test fixtures for the bitmap graphics: a started runtime with the toolkit and a headless screen, the DibImage
// factory installed, and helpers to make images and read their raw pixels; one image drawn on at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/DibImage.h"
#include "mawt/Toolkit.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Log.h"
#include "mbase/System.h"
#include "platform/display/Display.h"
#include "platform/fs/DevicePath.h"
#include "support/TempDir.h"

class BitmapTestRuntime : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::setDeviceRoot(root.path());
        plat::Display::reset(plat::DisplayConfig{480, 640, 16, 192});
        System::init();
        Toolkit::init(0);
        logSink = new ByteArrayOutputStream;
        new Log(logSink); // installs itself as the process log, which owns it
        DibImage::installFactory(0);
    }
    void TearDown() override
    {
        DibImage::installFactory(-1);
        Toolkit::deinit();
        System::deinit();
        plat::setDeviceRoot("");
    }

    std::string logText() const
    {
        return std::string(reinterpret_cast<const char*>(logSink->getBuffer()), logSink->size());
    }

    static DibImage* makeImage(int w, int h, int depth)
    {
        Image* img = Image::createImage(w, h, depth);
        EXPECT_NE(img, nullptr);
        return static_cast<DibImage*>(img);
    }
    static DibGraphics* graphicsOf(DibImage* image) { return static_cast<DibGraphics*>(image->getGraphics(nullptr)); }

    // The raw pixel word at (x, y).
    static uint32_t raw(const DibImage* image, int x, int y)
    {
        const uint8_t* p = image->pixels + (intptr_t)y * image->stride + (intptr_t)x * image->bytesPerPixel();
        return image->bytesPerPixel() == 4 ? *reinterpret_cast<const uint32_t*>(p) : *reinterpret_cast<const uint16_t*>(p);
    }
    static void setRaw(DibImage* image, int x, int y, uint32_t v)
    {
        uint8_t* p = image->pixels + (intptr_t)y * image->stride + (intptr_t)x * image->bytesPerPixel();
        if (image->bytesPerPixel() == 4)
            *reinterpret_cast<uint32_t*>(p) = v;
        else
            *reinterpret_cast<uint16_t*>(p) = (uint16_t)v;
    }
    // Every raw pixel, row by row.
    static std::vector<uint32_t> snapshot(const DibImage* image)
    {
        std::vector<uint32_t> out;
        for (int y = 0; y < image->getHeight(); y++)
            for (int x = 0; x < image->getWidth(); x++)
                out.push_back(raw(image, x, y));
        return out;
    }
    static void fillRaw(DibImage* image, uint32_t v)
    {
        for (int y = 0; y < image->getHeight(); y++)
            for (int x = 0; x < image->getWidth(); x++)
                setRaw(image, x, y, v);
    }

    TempDir root;
    ByteArrayOutputStream* logSink = nullptr;
};

// Draws on one image at a time: startImage ends the last image and its graphics and makes a fresh image (raw 0).
class ImageDrawingTest : public BitmapTestRuntime {
protected:
    DibGraphics* startImage(int depth, int w, int h)
    {
        delete g;
        delete image;
        image = makeImage(w, h, depth);
        g = graphicsOf(image);
        return g;
    }
    void TearDown() override
    {
        delete g;
        delete image;
        BitmapTestRuntime::TearDown();
    }

    DibImage* image = nullptr;
    DibGraphics* g = nullptr;
};
