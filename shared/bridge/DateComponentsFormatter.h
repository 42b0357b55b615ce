// NSDateComponentsFormatter for durations, in English: the units the system
// chooses by default (years, weeks, days, hours, minutes, seconds; zero units
// dropped), in one of its unit styles, with the optional "About" and
// "remaining" phrases.
#pragma once

#include "platform/foundation/Object.h"

#include <QString>

namespace Foundation {

// The platform's unit styles.
enum NSDateComponentsFormatterUnitsStyle {
    NSDateComponentsFormatterUnitsStylePositional = 0,   // 1:30:05
    NSDateComponentsFormatterUnitsStyleAbbreviated = 1,  // 1h 30m 5s
    NSDateComponentsFormatterUnitsStyleShort = 2,        // 1 hr, 30 min, 5 sec
    NSDateComponentsFormatterUnitsStyleFull = 3,         // 1 hour, 30 minutes, 5 seconds
    NSDateComponentsFormatterUnitsStyleSpellOut = 4,     // one hour, thirty minutes, five seconds
    NSDateComponentsFormatterUnitsStyleBrief = 5,        // 1hr 30min 5sec
};

class DateComponentsFormatter : public kx::ns::Object {
public:
    static kx::ns::Ref<DateComponentsFormatter> make();

    int unitsStyle() const { return m_style; }
    void setUnitsStyle(int style) { m_style = style; }
    void setIncludesApproximationPhrase(bool on) { m_approximation = on; }
    void setIncludesTimeRemainingPhrase(bool on) { m_remaining = on; }

    // Whole seconds (the fraction dropped); empty for a value that is not finite.
    QString stringFromTimeInterval(double seconds) const;

    QString description() const override { return QStringLiteral("<NSDateComponentsFormatter>"); }

private:
    DateComponentsFormatter();
    int m_style = NSDateComponentsFormatterUnitsStylePositional;
    bool m_approximation = false;
    bool m_remaining = false;
};

} // namespace Foundation
