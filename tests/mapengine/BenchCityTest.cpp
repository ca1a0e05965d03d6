// test-labels: threads
// The map-frame benchmark's city drawn as the benchmark draws it: its final frames place street names.
#include "BenchCity.h"
#include "CanvasTestSupport.h"

namespace {

class BenchCityTest : public canvastest::CanvasRuntimeTest {};

// Pieces of one street join across the city, so a final frame names many streets; the grid's count of placed
// labels agrees with the pixels the renderer marked.
TEST_F(BenchCityTest, FinalFramesPlaceStreetNames)
{
    const benchcity::Geometry g = benchcity::city(20000);
    EXPECT_GT(benchcity::objectCount(g), 18000);
    map = benchcity::cityMap(g);
    benchcity::CityPainter painter;
    attachCanvas(&painter, 480, 640, true);
    struct Row {
        const char* name;
        int zoom;
        int atLeast;
    };
    for (const Row& row : {Row{"whole city", 1, 20}, Row{"a quarter", 4, 20}}) {
        SCOPED_TRACE(row.name);
        painter.placedLabels = -1;
        ASSERT_EQ(showView([&](MapTransform* v) {
                      v->setCenter(benchcity::SIDE / 2, benchcity::SIDE / 2);
                      v->zoomToSize(benchcity::SIDE / row.zoom, benchcity::SIDE / row.zoom * 640 / 480);
                      v->quickPaint = 0;
                  }),
                  0);
        EXPECT_GE(painter.placedLabels, row.atLeast);
        int marked = 0;
        for (int i = 0; i < painter.grid.wordCount; i++)
            marked += __builtin_popcount(painter.grid.bits[i]);
        EXPECT_GE(marked, painter.placedLabels * 4);
    }
}

} // namespace
