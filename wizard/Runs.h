#pragma once

#include <QString>

class QColor;
class QLabel;

namespace platform {
class WakeSignal;
}

// What the configuration and firmware runs share with the rest of the wizard.
namespace runs {

enum class StepMark {
    OK,          // dark green #004F00
    Failed,      // red #FF0000
    Skipped,     // dark blue #00009B
    NotAttempted // "-" in the label's own colour
};

// Every mark of the progress windows is written here: colour first, text
// second, then shown.
void writeMark(QLabel* mark, const QColor& colour, const QString& text);
// Writes a step mark.
void markStep(QLabel* mark, StepMark kind);
// A running counter or percentage in a step's mark: dark green, shown.
void showStepProgress(QLabel* mark, const QString& text);

// The one-shot wake-up of the worker waiting for a configuration reply. The
// configuration reply raises it; a raise before the wait is kept; the worker
// clears it just before it sends a section.
platform::WakeSignal& configurationReplied();

} // namespace runs
