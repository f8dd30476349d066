// The figures' report written to a C++ stream: the bytes the C stream gets, and a refusal told.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/FiguresWriter.h"

namespace quorrel {

namespace {

// What `add` writes through a FiguresWriter to a C stream and to a C++ stream.
template <typename Add>
std::pair<std::string, std::string> BothWays(FiguresFormat format, Add add) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    {
        FiguresWriter writer(format, file, {1e3, 1e4});
        add(writer);
        EXPECT_TRUE(writer.Finish());
    }
    std::string viaFile;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) viaFile.push_back(static_cast<char>(c));
    std::fclose(file);
    std::ostringstream stream;
    {
        FiguresWriter writer(format, stream, {1e3, 1e4});
        add(writer);
        EXPECT_TRUE(writer.Finish());
    }
    return {viaFile, stream.str()};
}

TEST(FiguresWriterStreamTest, EveryFormatWritesTheSameBytesToEitherStream) {
    const std::vector<TracePoint> points = {{100.0f, -80000}, {1e4f, -120500}, {1e6f, -131250}};
    FigureRequest request;
    request.bands = {{1e3, 1e5}, {1e7, 1e8}};  // one within the trace, one outside it
    request.spotsHz = {1e3, 1e4};
    request.carrierHz = 1e8;
    const TraceReport report = TraceFigures::Compute(points, request);
    TraceReport failed;
    failed.error = "fewer than 2 points";
    for (FiguresFormat format : {FiguresFormat::Table, FiguresFormat::Csv, FiguresFormat::Json}) {
        const auto [viaFile, viaStream] = BothWays(format, [&](FiguresWriter& writer) {
            writer.Add("run, \"1\".lpt", report, true);
            writer.Add("gone.lpt", failed, false);
        });
        EXPECT_FALSE(viaFile.empty());
        EXPECT_EQ(viaStream, viaFile) << static_cast<int>(format);
    }
}

TEST(FiguresWriterStreamTest, AStreamThatRefusesIsReportedAtTheFinish) {
    std::ostringstream stream;
    stream.setstate(std::ios::badbit);
    FiguresWriter writer(FiguresFormat::Json, stream, {});
    writer.Add("a.lpt", TraceReport{}, false);
    EXPECT_FALSE(writer.Finish());
}

}  // namespace

}  // namespace quorrel
