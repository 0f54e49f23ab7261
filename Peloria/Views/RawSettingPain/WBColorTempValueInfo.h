// One row of the colour-temperature list.
#pragma once

#include <QString>

#include <cstdint>

struct WBColorTempValueInfo {
    QString title;     // "%ldK" of the value
    int64_t value = 0; // kelvin

    void reset() {
        title.clear();
        value = 0;
    }
};

class WBColorTempListViewDelegate {
public:
    virtual ~WBColorTempListViewDelegate() = default;
    // A row was rested on (isHover) or clicked.
    virtual void SetWBColorTempValue(const WBColorTempValueInfo& info, bool isHover) = 0;
};
