/*
 * Tests the path a shader takes from one combined text to two usable stages. ShaderSource::split
 * cuts the text at its marker lines, and ShaderSource::check returns an empty string for a stage
 * it accepts or a description of the problem. Two tables pin down these rules on small inputs; the
 * embedded shaders then go through the same two calls. Where glslangValidator is available, each
 * split stage is also written to a file and checked by that program.
 */
#include "inspection/MicroscopeShaders.h"
#include "inspection/ShaderSource.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Stage = ShaderSource::Stage;

// One combined source and the exact text expected for each stage, line endings included.
struct SplitCase
{
    const char* name;
    const char* text;
    const char* vertex;
    const char* fragment;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SplitCase. Without it a failing row would be printed as raw bytes.
void PrintTo (const SplitCase& c, std::ostream* os) { *os << c.name; }

class ShaderSourceSplit : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P (ShaderSourceSplit, GivesEachStageItsOwnLines)
{
    const auto& c = GetParam();
    EXPECT_EQ (ShaderSource::split (c.text, Stage::vertex), juce::String (c.vertex));
    EXPECT_EQ (ShaderSource::split (c.text, Stage::fragment), juce::String (c.fragment));
}

// A marker counts wherever it stands in a line, and its whole line is dropped: "// #vertex___
// starts here" starts the vertex stage and leaves only "v1\n". Lines ahead of the first marker
// belong to neither stage, the stages may come in either order, and a stage without a marker is
// empty.
INSTANTIATE_TEST_SUITE_P (
    Rows, ShaderSourceSplit,
    ::testing::Values (
        SplitCase { "bothStages", "#vertex___\nv1\nv2\n#fragment___\nf1\n", "v1\nv2\n", "f1\n" },
        SplitCase { "fragmentFirst", "#fragment___\nf1\n#vertex___\nv1\n", "v1\n", "f1\n" },
        SplitCase { "noFragmentMarker", "#vertex___\nv1\n", "v1\n", "" },
        SplitCase { "linesBeforeFirstMarker", "// header\nloose\n#vertex___\nv1\n#fragment___\nf1\n", "v1\n", "f1\n" },
        SplitCase { "markerInsideLongerLine", "// #vertex___ starts here\nv1\n// then #fragment___\nf1\n", "v1\n", "f1\n" },
        SplitCase { "quoteInAComment", "#vertex___\n// the channel's value\nv1\n#fragment___\nf1\n", "// the channel's value\nv1\n", "f1\n" },
        SplitCase { "crlfKeepsCarriageReturns", "#vertex___\r\nv1\r\n#fragment___\r\nf1\r\n", "v1\r\n", "f1\r\n" }),
    [] (const auto& row) { return std::string (row.param.name); });

// Here stage is the source of a single stage, as split would return it, and passes tells whether
// check should find nothing wrong.
struct CheckCase
{
    const char* name;
    const char* stage;
    bool passes;
};

void PrintTo (const CheckCase& c, std::ostream* os) { *os << c.name; }

class ShaderSourceCheck : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P (ShaderSourceCheck, RefusesWhatACoreProfileLacks)
{
    const auto& c = GetParam();
    const auto problem = ShaderSource::check (c.stage);
    EXPECT_EQ (problem.isEmpty(), c.passes) << problem;
}

// The first line has to be "#version 330 core": a comment before it or a missing "core" is
// refused, while a carriage return after it is accepted. Removed names count only as whole
// identifiers, so texture2DArrayLike passes although it begins with texture2D.
INSTANTIATE_TEST_SUITE_P (
    Rows, ShaderSourceCheck,
    ::testing::Values (CheckCase { "coreStage", "#version 330 core\nin vec3 aPosition;\nout vec4 colour;\n", true },
                       CheckCase { "crlfVersionLine", "#version 330 core\r\nvoid main() {}\r\n", true },
                       CheckCase { "longerNameIsNotRemovedOne", "#version 330 core\nuniform sampler2D texture2DArrayLike;\n", true },
                       CheckCase { "noVersion", "in vec3 aPosition;\n", false },
                       CheckCase { "versionNotFirst", "// comment\n#version 330 core\n", false },
                       CheckCase { "compatibilityVersion", "#version 330\n", false },
                       CheckCase { "attribute", "#version 330 core\nattribute vec3 aPosition;\n", false },
                       CheckCase { "varying", "#version 330 core\nvarying vec3 n;\n", false },
                       CheckCase { "fragColor", "#version 330 core\nvoid main() { gl_FragColor = vec4 (1.0); }\n", false },
                       CheckCase { "fragData", "#version 330 core\nvoid main() { gl_FragData[0] = vec4 (1.0); }\n", false },
                       CheckCase { "texture2D", "#version 330 core\nvec4 c = texture2D (t, uv);\n", false },
                       CheckCase { "textureCube", "#version 330 core\nvec4 c = textureCube (t, d);\n", false }),
    [] (const auto& row) { return std::string (row.param.name); });

// Both tests over the embedded shaders loop over this list, so a new kind is covered only once it
// is added here.
const MicroscopeShaders::Kind allKinds[] = { MicroscopeShaders::Kind::groove, MicroscopeShaders::Kind::background,
                                             MicroscopeShaders::Kind::texture, MicroscopeShaders::Kind::coarseModel };

TEST (ShaderSource, EveryEmbeddedStagePassesTheCheck)
{
    for (auto kind : allKinds)
    {
        const auto text = ShaderSource::embedded (MicroscopeShaders::resourceName (kind));
        ASSERT_TRUE (text.isNotEmpty()) << MicroscopeShaders::resourceName (kind);
        for (auto stage : { Stage::vertex, Stage::fragment })
            EXPECT_EQ (ShaderSource::check (ShaderSource::split (text, stage)), juce::String())
                << MicroscopeShaders::resourceName (kind) << (stage == Stage::vertex ? " vertex" : " fragment");
    }
}

TEST (ShaderSource, UnknownResourceIsEmpty)
{
    EXPECT_TRUE (ShaderSource::embedded ("NoSuchShader.shader").isEmpty());
}

TEST (ShaderSource, GlslangValidatorAcceptsEveryStage)
{
#ifndef SULCATO_GLSLANG_VALIDATOR
    // With CI set, a missing validator is a failure, so the check cannot drop out unnoticed;
    // elsewhere the test is skipped.
    if (std::getenv ("CI") != nullptr)
        FAIL() << "glslangValidator was not found at configure time (scripts/setup.sh installs glslang-tools)";
    GTEST_SKIP() << "glslangValidator not installed";
#else
    const auto folder = testsupport::makeTemporaryFolder ("glsl");
    for (auto kind : allKinds)
    {
        const juce::String name = MicroscopeShaders::resourceName (kind);
        const auto text = ShaderSource::embedded (name.toRawUTF8());
        for (auto stage : { Stage::vertex, Stage::fragment })
        {
            // The validator takes the stage from the file extension.
            const auto file = folder.getChildFile (name.upToFirstOccurrenceOf (".", false, false) + (stage == Stage::vertex ? ".vert" : ".frag"));
            ASSERT_TRUE (file.replaceWithText (ShaderSource::split (text, stage)));

            juce::ChildProcess validator;
            ASSERT_TRUE (validator.start (juce::StringArray { SULCATO_GLSLANG_VALIDATOR, file.getFullPathName() }));
            // The output is read to its end before waiting for the exit. A child blocked on a full
            // pipe would otherwise never finish, and the exit code is meaningful only after it
            // has.
            const auto output = validator.readAllProcessOutput();
            ASSERT_TRUE (validator.waitForProcessToFinish (30000));
            EXPECT_EQ (validator.getExitCode(), 0u) << file.getFileName() << ":\n" << output;
        }
    }
#endif
}
}
