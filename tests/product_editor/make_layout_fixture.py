#!/usr/bin/env python3
"""Writes fixtures/editor_layout.txt: the product editor's layout as flat expressions of scaled terms.

The tables below are the design's placement tables transcribed as written: every constant is one term R(n)
(scaled on its own), references to other children (@child.x/.y/.w/.h/.r/.b, r = right, b = bottom) and named
quantities ($NAME) are expanded here, so each line of the fixture is a self-contained expression over the
variables W (editor width), T (toolbar height), N (side buttons shown) and S (disc-time setup 0/1).
The bracketed design values at scale 1.0 are written as checks. Run: python3 make_layout_fixture.py
"""
import math, os, re

def R(v, s):
    return math.floor(v * s + 0.5)

MACROS = {
    "L": "R(18)",
    "Y0": "R(79) + R(29) + R(16)",
    "Y1": "R(262) + R(10) + R(27)",
    "Y2": "$Y1 + R(92) + R(25) + R(20)",
    "Y3": "$Y2 + R(16) + R(27)",
    "Y4": "$Y3 + R(22) + R(6) + R(92)",
    "Y5": "R(218) + R(25) + R(12) + R(29)",
    "XE": "R(15)",
    "XW": "$XE + R(11) + R(144)",
    "XV": "$XW + R(11) + R(144)",
    "MW": "@mainMeterBackground.w",
    "BW": "($MW - 4 * R(4) - R(16)) div 4",
    "B0": "@latheMeterWidth.y + R(10) + @latheMeterWidth.h + @latheMeterVelocity.h + R(8)",
    "HH": "(R(94) - R(4)) div 2",
    "J": "@mainMeterBackground.r + R(12) + R(12)",
    "RP": "R(2) + R(27)",
    "K0": "R(236) + R(27) - R(5)",
    "K1": "$K0 + 9 * ($RP) + R(27) + R(8)",
    "AX": "R(514)", "AY": "R(218) + R(34)",
    "PW": "R(100) + R(10) + 3 * R(10) + R(200)",
    "HL": "4 * R(27) + R(10) + 4 * R(4)",
    "CX": "R(10)", "CW": "R(200)", "SX": "R(200) + 2 * R(10)", "SW": "R(100)", "RH": "R(27)",
    "Q": "R(50)", "S": "R(27) + R(4)", "G": "R(10)",
    "TX": "R(3) + R(10)", "TW": "R(200) - R(3)",
}

# (frame, name, x, y, w, h, checks at 1.0 as "x y w h" with - for none)
ROWS = []
def row(frame, name, x, y, w, h, check="- - - -"):
    ROWS.append((frame, name, x, y, w, h, check))

E, P, M = "editor", "lathe", "meter"
for n in ("editorBackground", "lathePage", "inspectionPage"):
    row(E, n, "0", "T", "W", "max(0, H - T)")
row(P, "mainMeterBackground", "R(617)", "R(256)", "R(378)", "R(436)", "617 256 378 436")
row(E, "qualityButton", "R(845)", "R(3)", "R(80)", "R(21)", "845 3 80 21")
row(E, "metricImperialButton", "@qualityButton.r + R(1)", "R(3)", "R(80)", "R(21)", "926 - - -")
row(E, "autoGainButton", "@qualityButton.x - R(110)", "R(3)", "R(100)", "R(21)", "735 - - -")
row(E, "resetButton", "@autoGainButton.x - R(49)", "R(3)", "R(48)", "R(21)", "686 - - -")
for i in range(2):
    row(P, "discSideButton%d" % i, "R(270) + %d * R(27)" % i, "R(14)", "R(28)", "R(48)", ("270", "297")[i] + " 14 28 48")
row(P, "addDiscSideButton", "R(270) + N * R(27)", "R(14)", "R(28)", "R(48) div 2 + R(2)", "- 14 28 26")
row(P, "deleteDiscSideButton", "R(270) + N * R(27)", "R(14) + R(42) div 2", "R(28)", "R(48) div 2 + R(2)", "- 35 28 26")
row(P, "playheadCaptionLabel", "R(18)", "R(79)", "R(140)", "R(29)")
row(P, "dawSyncButton", "R(18) + R(104) - R(10)", "R(79) + R(0)", "R(50)", "R(34)", "112 79 50 34")
row(P, "manualSyncButton", "R(49) + R(18) + R(104) - R(10)", "R(79) + R(0)", "R(60)", "R(34)", "161 - - -")
# time row
row(P, "playheadProgressBar", "$L", "$Y0", "R(510)", "R(14)", "18 124 510 14")
row(P, "playheadTooltip", "$L - R(10)", "$Y0 + R(-76)", "R(530)", "R(78)", "8 48 530 78")
row(P, "fixedPositionSlider", "@playheadProgressBar.x - R(4)", "@playheadProgressBar.y - R(3)",
    "max(0, @playheadProgressBar.w + 2 * R(4))", "max(0, @playheadProgressBar.h + 2 * R(3))", "14 121 518 20")
row(P, "fixedPositionLabel", "$L - R(4)", "$Y0 + R(16)", "R(100)", "R(29)", "14 140 100 29")
row(P, "discPositionTimeLabel", "$L - R(4)", "$Y0 + R(16)", "R(100)", "R(29)")
row(P, "discPositionDiameterLabel", "$L", "$Y0 + R(36)", "R(120)", "R(29)", "- 160 - -")
row(P, "discDurationLabel", "@playheadProgressBar.r + R(4) - sel(S, R(100), R(150))", "$Y0 + R(16)", "R(100)", "R(29)", "382 140 100 29")
row(P, "discDurationDiameterLabel", "@playheadProgressBar.r - R(120)", "$Y0 + R(36)", "R(120)", "R(29)", "408 - - -")
row(P, "discTimeSetup", "@discDurationLabel.r", "@discDurationLabel.y + R(4)", "R(50)", "R(26)")
row(P, "discStartTimeLabel", "@discPositionTimeLabel.x", "@discPositionTimeLabel.y", "@discPositionTimeLabel.w", "@discPositionTimeLabel.h")
row(P, "discStartCaptionLabel", "@discStartTimeLabel.x + R(4)", "@discStartTimeLabel.y + R(20)", "@discStartTimeLabel.w", "@discStartTimeLabel.h")
row(P, "discStart", "@discStartTimeLabel.r - R(4)", "@discStartTimeLabel.y + R(4)", "R(50)", "R(26)", "110 - - -")
row(P, "discEndTimeLabel", "@discDurationLabel.x", "@discDurationLabel.y", "@discDurationLabel.w", "@discDurationLabel.h")
row(P, "discEndCaptionLabel", "@discEndTimeLabel.x + R(-4)", "@discEndTimeLabel.y + R(20)", "@discEndTimeLabel.w", "@discEndTimeLabel.h")
row(P, "discEnd", "@discEndTimeLabel.x - R(38)", "@discEndTimeLabel.y + R(4)", "R(50)", "R(26)")
row(P, "discTimeConfirm", "@discEndTimeLabel.x - R(38)", "@discEndTimeLabel.y + R(26)", "R(50)", "R(26)")
row(P, "positionLabel", "R(210)", "@discEndTimeLabel.y", "R(100)", "R(29)")
row(P, "positionCaptionLabel", "@positionLabel.x + R(0)", "@positionLabel.y + R(20)", "@positionLabel.w", "@positionLabel.h")
row(P, "editMarkerButton", "R(170)", "@discStartTimeLabel.y + R(4)", "R(130)", "R(26)", "- 144 - -")
row(P, "addMarkerButton", "R(128) + R(170)", "@discStartTimeLabel.y + R(4)", "R(28)", "R(26)", "298 - - -")
row(P, "markerPanelAnchor", "@editMarkerButton.x - R(2)", "@editMarkerButton.b - R(4)", "0", "0", "168 166 - -")
row(P, "markerNoticeLabel", "min(@editMarkerButton.x, @addMarkerButton.x) + R(0)",
    "min(@editMarkerButton.y, @addMarkerButton.y) + R(20)",
    "max(@editMarkerButton.r, @addMarkerButton.r) - min(@editMarkerButton.x, @addMarkerButton.x)",
    "max(@editMarkerButton.b, @addMarkerButton.b) - min(@editMarkerButton.y, @addMarkerButton.y)", "170 164 156 26")
# disc information
row(P, "discTypeCaptionLabel", "R(296) + R(28)", "R(79)", "R(104)", "R(29)", "324 - - -")
row(P, "discDiameterCombo", "@playheadProgressBar.r - R(116)", "R(79) + R(0)", "R(46)", "R(29)", "412 - - -")
row(P, "discRPMCombo", "@playheadProgressBar.r - R(68)", "R(79) + R(0)", "R(64)", "R(29)", "460 - - -")
row(P, "remainTimeCaptionLabel", "R(558)", "R(14) - R(6)", "R(110)", "R(29)", "- 8 - -")
row(P, "discCapacityLabel", "R(558)", "R(29) + R(14) - R(15)", "R(110)", "R(29)", "- 28 - -")
row(P, "discSpanLabel", "R(558)", "R(29) + R(14) + R(4)", "R(110)", "R(29)", "- 47 - -")
row(P, "usageCaptionLabel", "R(660)", "R(14) - R(6)", "R(90)", "R(29)")
row(P, "discConsumptionLabel", "R(660)", "R(29) + R(14) - R(15)", "R(90)", "R(29)")
row(P, "turntable", "R(586)", "R(90)", "R(449)", "R(101)")
row(P, "microscopeButton", "W - R(293)", "R(14)", "R(152)", "R(48)", "803 - - -")
row(P, "coarseModelButton", "@microscopeButton.r", "R(14)", "R(128)", "R(48)", "955 - - -")
row(P, "modelProgressBar", "@coarseModelButton.x + R(4)", "@coarseModelButton.b", "@coarseModelButton.w - R(8)", "R(2)", "- 62 120 -")
row(P, "previewBufferLabel", "R(503)", "R(616)", "R(100)", "R(40)")
# preprocessor strips
row(P, "preprocessorActiveButton", "R(15)", "R(218)", "2 * R(11) + R(4) + 3 * R(144)", "R(34)", "- - 458 -")
STRIPS = [
    ("$XE", "excursionHPFActiveButton", "excursionHPFreqSlider", "excursionDynamicButton", "excursionSlopeCombo",
     "excursionActiveButton", "grMeterExcursion", "excursionLimitSlider", "excursion", "15 299 436 479 599"),
    ("$XW", "ellipticalHPFActiveButton", "ellipticalHPFreqSlider", "ellipticalDynamicButton", "ellipticalSlopeCombo",
     "widthActiveButton", "grMeterWidth", "widthLimitSlider", "width", "170 - - - -"),
    ("$XV", "velocityLPFActiveButton", "velocityLPFreqSlider", "velocityDynamicButton", "velocitySlopeCombo",
     "velocityActiveButton", "grMeterVelocity", "velocityLimitSlider", "velocity", "325 - - - -"),
]
for X, filt, knob, dyn, slope, lim, gr, thr, pre, chk in STRIPS:
    cx, cy1, cy2, cy3, cy4 = chk.split()
    row(P, filt, X, "R(262)", "R(144) + R(4)", "R(34)", "%s - 148 -" % cx)
    row(P, knob, X + " + R(0) + R(8)", "$Y1 + R(2)", "R(92)", "R(92)")
    row(P, dyn, "@%s.r + R(8)" % knob, "$Y1 + R(4)", "R(74) - R(35)", "R(34)", "- - 39 -")
    row(P, slope, "@%s.x + R(8)" % knob, "$Y1 + R(92)", "R(92) - R(16)", "R(25)", "- - 76 -")
    row(P, lim, X, "$Y2", "R(144) + R(4)", "R(34)", "- %s - -" % cy2)
    row(P, gr, X, "$Y3 - R(10)", "R(47)", "R(123)", "- 469 - -")
    row(P, gr + "Meter", "@%s.x + R(26)" % gr, "@%s.y + R(10)" % gr, "R(16)", "R(104)")
    row(P, gr + "Scale", "@%s.x + R(-4)" % gr, "@%s.y + R(10)" % gr, "R(26)", "R(104)")
    row(P, thr, X + " + R(52)", "$Y3 + R(8)", "R(92)", "R(92)")
    row(P, pre + "AttackLabel", X + " + R(10)", "$Y4 - R(1)", "R(82)", "R(25)")
    row(P, pre + "AttackSlider", X + " + R(71)", "$Y4", "R(70)", "R(25)", "- %s - -" % cy4)
    row(P, pre + "ReleaseLabel", X + " + R(10)", "$Y4 + R(2) + R(27) - R(1)", "R(76)", "R(25)")
    row(P, pre + "ReleaseSlider", X + " + R(71)", "$Y4 + R(2) + R(27)", "R(70)", "R(25)")
# lathe section
row(P, "modelConfigButton", "@mainMeterBackground.x + R(12)", "R(218)", "R(32)", "R(34)", "629 - - -")
row(P, "latheActiveButton", "@modelConfigButton.r - R(1)", "R(218)", "R(362) - R(63)", "R(34)", "660 - 299 -")
row(P, "latheCalibrationButton", "@latheActiveButton.r - R(1)", "R(218)", "R(32)", "R(34)", "958 - - -")
row(P, "inputCaptionLabel", "R(496) + R(5)", "$Y5 - R(63)", "R(40)", "R(25)", "- 221 - -")
row(P, "inputTrimSlider", "R(496) + R(29)", "$Y5 - R(62)", "R(54)", "R(25)", "- 222 - -")
row(P, "outputOverLED", "R(496) + R(81)", "$Y5 - R(62)", "R(26)", "R(26)")
row(P, "discCutCaptionLabel", "R(496)", "$Y5 + R(24) - R(27) - R(4)", "R(110)", "R(27)", "- 277 - -")
row(P, "latheGainSlider", "R(496)", "$Y5 + R(24) + R(0)", "R(110)", "R(110)", "- 308 - -")
row(P, "latheStereoSlider", "@latheGainSlider.x + R(9)", "@latheGainSlider.b + R(16)", "R(92)", "R(92)", "- 434 - -")
row(P, "latheStereoMeter", "@latheGainSlider.x - R(2)", "@latheStereoSlider.b + R(8)", "R(6) + @latheGainSlider.w", "R(50)", "- 534 116 -")
# meter block
OUT_H = "R(0) + 2 * R(10) + 3 * R(92) - R(4)"
row(M, "outputLevelScale", "$MW - R(0) - R(100)", "R(0)", "R(36)", OUT_H, "278 - - 292")
row(M, "outputLevelMeter", "$MW + R(40) - R(0) - R(100)", "R(0)", "R(52)", OUT_H, "318 - - 292")
LMW = "$MW - (R(4) + R(68) + R(2) + R(18))"
row(M, "latheMeterPitch", "R(2)", "R(0)", LMW, "R(92)", "- - 286 -")
row(M, "latheMeterWidth", "R(2)", "R(0) + R(10) + @latheMeterPitch.h", LMW, "R(92)", "- 102 - -")
row(M, "latheMeterVelocity", "R(2)", "@latheMeterWidth.y + R(10) + @latheMeterWidth.h", LMW, "R(92)", "- 204 - -")
row(M, "latheMeterBoxTemp", "R(14)", "$B0", "$BW", "R(94)", "- 304 86 -")
row(M, "latheMeterBoxCurrentL", "R(14) + R(4) + $BW", "$B0", "$BW", "$HH", "104 - - 45")
row(M, "latheMeterBoxCurrentR", "R(14) + R(4) + $BW", "$B0 + R(4) + $HH", "$BW", "$HH", "- 353 - -")
row(M, "latheMeterBoxTHD", "@latheMeterBoxCurrentL.x + R(4) + $BW", "$B0", "$BW", "$HH", "194 - - -")
row(M, "latheMeterBoxSNR", "@latheMeterBoxTHD.x", "$B0 + R(4) + $HH", "$BW", "$HH")
row(M, "ppmCutMeter", "@latheMeterBoxTHD.x + R(4) + $BW", "$B0", "$BW", "$HH", "284 - - -")
row(M, "vuCutMeter", "@ppmCutMeter.x", "$B0 + R(4) + $HH", "$BW", "$HH")
# monitor column
row(P, "monitorCaptionLabel", "$J - R(10)", "R(219)", "R(80)", "R(27)")
MON = ["bypassButton", "limitersCaptionLabel", "limiterDelta", "latheMonitorCaptionLabel", "monitorAButton",
       "monitorBButton", "pickupMonitorCaptionLabel", "monitorCButton", "monitorDButton", "monitorEButton"]
MONY = ["258", "287", "316", "345", "374", "403", "432", "461", "490", "519"]
for k, n in enumerate(MON):
    row(P, n, "$J", "$K0 + %d * ($RP)" % k, "R(60)", "R(34)", "%s %s - -" % ("1019" if k == 0 else "-", MONY[k]))
row(P, "pickupDeltaButton", "$J", "$K1", "R(60)", "R(34)", "- 554 - -")
row(P, "defectsActiveButton", "$J", "$K1 + R(27) + R(8)", "R(60)", "R(34)", "- 589 - -")
row(P, "defectsEditButton", "$J", "$K1 + R(27) + R(8) + ($RP)", "R(60)", "R(34)", "- 618 - -")
# call-out panels
row(P, "modelConfigPanel", "$AX - ($PW) - R(30)", "$AY - R(40)", "$PW", "2 * ($HL) + R(16)", "144 212 340 284")
row(P, "latheCalibrationPanel", "$AX - ($PW) - R(30)", "$AY - R(40)", "$PW",
    "10 * R(27) + R(16) + 2 * R(10) + 10 * R(4)", "144 212 340 346")
row(P, "defectsPanel", "$AX + R(477) - ($PW)", "@latheActiveButton.b", "$PW", "2 * ($HL) + 5 * R(10)", "651 252 340 318")

def caption_slider(frame, name, y, check_y="-", toggle=False, caption_x="$CX", caption_w="$CW", control="slider"):
    if toggle:
        row(frame, name + ".toggle", "$TX", y, "$TW", "$RH", "13 %s 197 27" % check_y)
    else:
        row(frame, name + ".caption", caption_x, y, caption_w, "$RH")
    row(frame, name + "." + control, "$SX", y, "$SW", "$RH", "220 %s 100 27" % check_y)

C, K, D = "panel:modelConfigPanel", "panel:latheCalibrationPanel", "panel:defectsPanel"
caption_slider(C, "fixedPitchSlider", "$Q", "50", toggle=True)
caption_slider(C, "basePitchSlider", "$Q + ($S) + $G", "91")
caption_slider(C, "landSlider", "$Q + 2 * ($S) + $G", "122")
caption_slider(C, "initialGrooveWidthSlider", "$Q + 3 * ($S) + $G", "153")
caption_slider(C, "previewOffsetSlider", "$Q + 4 * ($S) + 2 * $G", "194")
caption_slider(C, "dynamicLandControlSlider", "$Q + 5 * ($S) + 3 * $G", "235")
CAL = ["calibrationdBFSfor0dBSlider", "calibrationCmSecfor0dBSlider", "minimalGrooveWidthSlider", "markPitchSlider",
       "markLengthSlider", "previewLookaheadRSlider", "previewOffsetSliders", "discDiameterMinSlider", "discDiameterMaxSlider"]
for k, n in enumerate(CAL):
    y = "$Q + %d * ($S)" % k
    cy = str(50 + 31 * k)
    if n == "previewOffsetSliders":
        row(K, n + ".caption", "$CX", y, "$CW", "$RH")
        row(K, n + ".lateral", "$CW", y, "$SW div 2", "$RH", "200 %s 50 27" % cy)
        row(K, n + ".vertical", "$CW + $CX + $SW div 2", y, "$SW div 2", "$RH", "260 %s 50 27" % cy)
    else:
        caption_slider(K, n, y, cy)
caption_slider(D, "trackingAngle", "$Q", "50", toggle=True)
row(D, "trackingAngle.dash", "$SX", "$Q", "$SW", "$RH", "220 50 100 27")
caption_slider(D, "wear", "$Q + ($S) + $G", "91", toggle=True)
caption_slider(D, "dust", "$Q + 2 * ($S) + 2 * $G", "132", toggle=True)
caption_slider(D, "dustCrackle", "$Q + 3 * ($S) + 2 * $G", "163", caption_x="$TX", caption_w="$TW")
caption_slider(D, "dustClick", "$Q + 4 * ($S) + 2 * $G", "194", caption_x="$TX", caption_w="$TW")
caption_slider(D, "noise", "$Q + 5 * ($S) + 3 * $G", "235", toggle=True)
caption_slider(D, "riaaDecoder", "$Q + 6 * ($S) + 4 * $G", "276", caption_x="$TX", caption_w="$TW", control="combo")

# slider text boxes: position and width; height R(25)
TEXT_BOXES = [
    ("above", "R(100)", ["dustCrackle.slider", "dustClick.slider", "noise.slider", "trackingAngle.slider", "landSlider.slider",
                         "fixedPitchSlider.slider"] + [n + ".slider" for n in CAL if n not in ("markLengthSlider", "previewOffsetSliders")]
                        + ["previewOffsetSliders.lateral", "previewOffsetSliders.vertical"]),
    ("below", "R(70)", ["ellipticalHPFreqSlider", "excursionHPFreqSlider", "velocityLPFreqSlider", "latheStereoSlider",
                        "basePitchSlider.slider", "initialGrooveWidthSlider.slider"]),
    ("above", "R(60)", ["inputTrimSlider"] + [p + s for p in ("excursion", "width", "velocity") for s in ("AttackSlider", "ReleaseSlider")]
                       + ["wear.slider", "dust.slider"]),
    ("below", "R(80)", ["widthLimitSlider", "excursionLimitSlider", "velocityLimitSlider", "latheGainSlider"]),
    ("none", "R(70)", ["fixedPositionSlider"]),
]
INSETS = [("grMeterExcursionMeter", "0 R(5) 0 R(5)"), ("grMeterExcursionScale", "0 R(5) 0 R(5)"),
          ("grMeterWidthMeter", "0 R(5) 0 R(5)"), ("grMeterWidthScale", "0 R(5) 0 R(5)"),
          ("grMeterVelocityMeter", "0 R(5) 0 R(5)"), ("grMeterVelocityScale", "0 R(5) 0 R(5)"),
          ("outputLevelScale", "0 R(10) 0 R(10)"), ("outputLevelMeter", "0 R(10) 0 R(8)")]

# ---- expansion
byname = {r[1]: r for r in ROWS}
FIELDS = {"x": 2, "y": 3, "w": 4, "h": 5}

def expand(expr):
    prev = None
    while prev != expr:
        prev = expr
        expr = re.sub(r"\$([A-Z0-9]+)", lambda m: "(" + MACROS[m.group(1)] + ")", expr)
        def ref(m):
            r = byname[m.group(1)]
            f = m.group(2)
            if f in FIELDS:
                return "(" + r[FIELDS[f]] + ")"
            return "(" + r[2 if f == "r" else 3] + " + " + r[4 if f == "r" else 5] + ")"
        expr = re.sub(r"@([A-Za-z0-9]+)\.([xywhrb])", ref, expr)
    return expr

# a tiny evaluator, the same grammar as the C++ test's
def evaluate(expr, s, env):
    toks = re.findall(r"\d+|div|max|min|sel|R|[A-Z]|[-+*(),]", expr)
    pos = [0]
    def peek(): return toks[pos[0]] if pos[0] < len(toks) else None
    def take(): pos[0] += 1; return toks[pos[0] - 1]
    def factor():
        t = take()
        if t == "-": return -factor()
        if t == "(":
            v = add(); take(); return v
        if t == "R":
            take(); neg = peek() == "-"
            if neg: take()
            v = int(take()); take(); return R(-v if neg else v, s)
        if t in ("max", "min", "sel"):
            take(); a = add(); take(); b = add()
            if t == "sel":
                take(); c = add(); take(); return b if a != 0 else c
            take(); return max(a, b) if t == "max" else min(a, b)
        if t.isdigit(): return int(t)
        return env[t]
    def mul():
        v = factor()
        while peek() in ("*", "div"):
            op = take(); r = factor()
            v = v * r if op == "*" else int(v / r)
        return v
    def add():
        v = mul()
        while peek() in ("+", "-"):
            op = take(); r = mul()
            v = v + r if op == "+" else v - r
        return v
    return add()

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "fixtures", "editor_layout.txt")
    lines = ["# Generated by make_layout_fixture.py; do not edit.",
             "# rect <frame> <name> | x | y | w | h | checks at scale 1.0 (W 1096, T 28, H 692, N 2, S 0)",
             "# textbox <name> <above|below|none> | width  (height R(25));  insets <name> | left | top | right | bottom"]
    env = {"W": 1096, "T": 28, "H": 692, "N": 2, "S": 0}
    for frame, name, *fields, check in ROWS:
        ex = [expand(f) for f in fields]
        for e, c in zip(ex, check.split()):
            if c != "-":
                got = evaluate(e, 1.0, env)
                assert got == int(c), (name, e, got, c)
        lines.append("rect %s %s | %s | %s | %s | %s | %s" % (frame, name, *ex, check))
    for pos_, width, names in TEXT_BOXES:
        for n in names:
            lines.append("textbox %s %s | %s" % (n, pos_, width))
    for n, ins in INSETS:
        lines.append("insets %s | %s" % (n, " | ".join(ins.split())))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")

if __name__ == "__main__":
    main()
