#pragma once
// The pictures of the screen kept from before it could be drawn finer or overlaid, and what they
// were drawn from: every pixel at scale 1 is held to them.

#include "core/frame/frame_decode.h"
#include "drawing/screen_inputs.h"

#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace orvane::testing {

inline QString saved_picture(const char* name) {
    return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + "/../fixtures/screen/" + name;
}

// A triangle on CH1 and a square wave on CH2, both crossing the graticule and each other, from
// whole-number rules only, so that the frame is the same on every machine.
inline std::string saved_pictures_frame() {
    std::string text;
    char group[9];
    for (int k = 0; k < kFramePairs; ++k) {
        const int ch1 = 0x8000 + (std::abs(k % 100 - 50) - 25) * 260;
        const int ch2 = 0x8000 + ((k / 64) % 2 == 0 ? 5000 : -5000);
        std::snprintf(group, sizeof group, "%04X%04X", ch1, ch2);
        text += group;
    }
    return text;
}

// The layer of ratio1_readouts.png: readouts on at the start-up settings, the cursors here.
inline ScreenLayer saved_pictures_layer() {
    ScreenLayer layer;
    layer.Info_on = true;
    layer.cursors = {130, 270, 120, 380};
    layer.texts = {"CH1:   1 V   CH2:   1 V", "H: 10 mS",      "dV1= 4 V", "dV2= 4 V",
                   "dT= 0.052 S    ",         "F= 19.23077 Hz"};
    return layer;
}

} // namespace orvane::testing
