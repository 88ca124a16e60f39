#include "platform/gfx/gl_program.h"

#include "tests/support/gl_test_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace tessivo {
namespace {

using GlProgramTest = testing::GlTest;

// Every program of the graphics layer and the stamp pass goes through buildProgram: a broken stage
// gives no program and one report on stderr naming the program, the stage and the driver's log.
TEST_F(GlProgramTest, AFailedStageIsReportedWithTheProgramsNameAndStage) {
    const std::string vertex = "in vec3 a_position;\nvoid main() { gl_Position = vec4(a_position, 1.0); }\n";
    const std::string fragment = "out vec4 o_color;\nvoid main() { o_color = vec4(1.0); }\n";
    const std::string broken = "void main() { this is not glsl }\n";
    struct Case {
        const char* stage;
        std::string vertexBody;
        std::string fragmentBody;
    };
    const Case cases[] = {{"vertex", broken, fragment}, {"fragment", vertex, broken}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        ::testing::internal::CaptureStderr();
        const GLuint program = buildProgram("probe", c.vertexBody, c.fragmentBody);
        const std::string report = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(program, 0u);
        EXPECT_EQ(report.rfind("shader probe (" + std::string(c.stage) + ") failed:\n", 0), 0u) << report;
        EXPECT_GT(report.size(), std::string("shader probe () failed:\n").size() + 8) << "the info log follows";
    }
    const GLuint program = buildProgram("probe", vertex, fragment);
    EXPECT_NE(program, 0u);
    glDeleteProgram(program);
}

} // namespace
} // namespace tessivo
