// The lathe-defaults attribute text: exact texts, and every value read back by its own parameter.
#include "product/LatheDefaults.h"

#include "product/ProductParameters.h"
#include "tests/support/TestSupport.h"

namespace
{
    using PP = ProductParameters;

    struct Case
    {
        LatheDefaults defaults;
        // Only the part that varies; the expected text is the shared prefix followed by this.
        const char* text;
        double initialWidthUm, landUm, fixedPitch;
    };

    // Also supplies the test names. The four cases differ in style, pitch mode or units, so the
    // names stay unique, as googletest requires.
    void PrintTo (const Case& c, std::ostream* os)
    {
        *os << (c.defaults.grooveWidthStyle == LatheDefaults::deep ? "deep" : "normal")
            << (c.defaults.pitchMode == LatheDefaults::fixedPitch ? " fixed pitch" : " variable pitch")
            << (c.defaults.imperial ? " imperial" : " metric");
    }

    // Seven attributes that are the same in each case. With the five in a case's own text they
    // make the 12 counted below, and the trailing space keeps the two parts apart.
    const char* const common = "MinimalGrooveWidthUM=\"55.0\" MarkPitchMM=\"0.5\" MarkLengthSec=\"2.0\" dBFS_for_0_dB=\"-6.0\" "
                               "cm_sec_for_0_dB=\"7.0\" PreviewLookaheadR=\"1/2\" PreviewOffset=\"0.0\" ";
}

class LatheDefaultsText : public ::testing::TestWithParam<Case> {};

TEST_P (LatheDefaultsText, IsExactAndReadsBackThroughTheParameters)
{
    const auto& c = GetParam();
    const auto text = formatGrooveWidthPresetAttributes (c.defaults);
    EXPECT_EQ (text, juce::String (common) + c.text);

    // The text is an attribute list: wrap it into an element and let each parameter read its value.
    const auto element = juce::parseXML ("<QuorvaneLabs " + text + "/>");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getNumAttributes(), 12);
    // The table stays in its metric setting, so the trailing i alone marks a text as imperial:
    // 2.00i is 2 mil and reads as 2 x 25.4 = 50.8 um.
    const auto table = PP::createParameterTable();
    auto read = [&] (int index)
    {
        const auto& p = table->getParameter (index);
        double x = -1.0;
        EXPECT_TRUE (p.textToValue (element->getStringAttribute (p.getID()), x)) << p.getID();
        return x;
    };
    EXPECT_NEAR (read (PP::InitialGrooveWidthUM), c.initialWidthUm, 1e-9);
    EXPECT_NEAR (read (PP::LandUM), c.landUm, 1e-9);
    // Fixed pitch is written in R/mm in the imperial cases too, which is why its texts have no i.
    EXPECT_EQ (read (PP::FixedPitchR_mm), c.fixedPitch);
    // Compares with the enumerator's own number, so variablePitch has to stay 0 and fixedPitch 1,
    // as in the texts.
    EXPECT_EQ (read (PP::FixedPitchMode), c.defaults.pitchMode);
    // The value counts sixteenths of a revolution, so 1/2 reads back as 8.
    EXPECT_EQ (read (PP::PreviewLookaheadR), 8);
    EXPECT_EQ (read (PP::dBFS_for_0_dB), -6.0);
}

INSTANTIATE_TEST_SUITE_P (ProductParameters, LatheDefaultsText, ::testing::Values (
    Case { { LatheDefaults::normal, LatheDefaults::variablePitch, false },
           "FixedPitchR_mm=\"7.0\" FixedPitchMode=\"0\" DynamicLandControl=\"0\" InitialGrooveWidthUM=\"65.0\" LandUM=\"12\" ",
           65.0, 12.0, 7.0 },
    Case { { LatheDefaults::deep, LatheDefaults::fixedPitch, false },
           "FixedPitchR_mm=\"6.0\" FixedPitchMode=\"1\" DynamicLandControl=\"0\" InitialGrooveWidthUM=\"75.0\" LandUM=\"25\" ",
           75.0, 25.0, 6.0 },
    Case { { LatheDefaults::normal, LatheDefaults::fixedPitch, true },
           "FixedPitchR_mm=\"7.0\" FixedPitchMode=\"1\" DynamicLandControl=\"0\" InitialGrooveWidthUM=\"2.00i\" LandUM=\"0.5i\" ",
           50.8, 12.7, 7.0 },
    Case { { LatheDefaults::deep, LatheDefaults::variablePitch, true },
           "FixedPitchR_mm=\"6.0\" FixedPitchMode=\"0\" DynamicLandControl=\"0\" InitialGrooveWidthUM=\"3.00i\" LandUM=\"1.0i\" ",
           76.2, 25.4, 6.0 }),
    testsupport::NameFromPrintTo());
