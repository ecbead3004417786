/*
 * A reusable group of radio buttons that chooses which frames an action covers: selected, tagged,
 * all, or a numbered range typed into two edits. Reset prepares the group for a session: it
 * enables Tagged only when a shown frame is tagged and fills the range edits with defaults. Chosen
 * turns the checked button into a list of frame numbers, reports a bad range through the notifier
 * and returns false in that case.
 */
#include "frame_choice_box.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "capture/notifier.h"
#include "config/environment.h"
#include "engine/session.h"
#include "output/filter.h"
#include "output/frame_choice.h"

namespace kestle::ui {

FrameChoiceBox::FrameChoiceBox(const Names& names, QWidget* parent) : QWidget(parent) {
  // Each name pair gives the button text first and its object name second.
  auto button = [](const char* const(&n)[2]) {
    auto* b = new QRadioButton(n[0]);
    b->setObjectName(n[1]);
    return b;
  };
  selected_ = button(names.Selected);
  tagged_ = button(names.Tagged);
  all_ = button(names.All);
  range_ = button(names.Range);
  first_ = new QLineEdit;
  first_->setObjectName(names.First);
  last_ = new QLineEdit;
  last_->setObjectName(names.Last);

  auto* choices = new QGridLayout(this);
  choices->setContentsMargins(0, 0, 0, 0);
  choices->addWidget(selected_, 0, 0, 1, 4);
  choices->addWidget(tagged_, 1, 0, 1, 4);
  choices->addWidget(all_, 2, 0, 1, 4);
  choices->addWidget(range_, 3, 0);
  choices->addWidget(first_, 3, 1);
  choices->addWidget(new QLabel("to"), 3, 2);
  choices->addWidget(last_, 3, 3);

  for (QRadioButton* b : {selected_, tagged_, all_, range_})
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
      if (on) ChoiceChanged();
    });
}

void FrameChoiceBox::Reset(const CaptureSession& s) {
  tagged_->setEnabled(AnyShownFrameTagged(s));
  first_->setText(QString::fromStdString(RangeBoxFirst(s)));
  last_->setText(QString::fromStdString(RangeBoxLast(s)));
  selected_->setChecked(true);
  // Called directly because setChecked emits toggled only on a change, as when Selected is already
  // checked.
  ChoiceChanged();
}

void FrameChoiceBox::ChoiceChanged() {
  const bool range = range_->isChecked();
  first_->setEnabled(range);
  last_->setEnabled(range);
  if (range) first_->setFocus();
}

bool FrameChoiceBox::Chosen(const CaptureSession& s, const char* rangeMessage, Notifier& notifier,
                            std::vector<uint32_t>& frames) const {
  // Radio buttons sharing this parent are exclusive, so at most one of the checks below matches;
  // with none checked the choice stays Selected.
  FrameChoice choice = FrameChoice::Selected;
  if (tagged_->isChecked()) choice = FrameChoice::Tagged;
  if (all_->isChecked()) choice = FrameChoice::All;
  FrameRange range;
  if (range_->isChecked()) {
    choice = FrameChoice::Range;
    const std::string a = first_->text().toStdString(), b = last_->text().toStdString();
    // The range is read relative to the settings' FirstFrame; a non-null message means failure,
    // and frames is left unchanged.
    if (const char* m = ParseFrameRange(a, b, s.Env.settings.FirstFrame, rangeMessage, range)) {
      notifier.Message(m);
      return false;
    }
  }
  frames = ChosenFrames(s, choice, range);
  return true;
}

}  // namespace kestle::ui
