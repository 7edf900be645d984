// The prompt seam itself: a scripted answer replaces the interactive prompt
// while installed, and the interactive one is back afterwards.
#include <QDialog>
#include <QtTest>

#include "tests/ui/support/scripted_prompts.h"

using namespace corv::ui;

// Each slot installs its own ScriptedPrompts on the stack, so prompts() returns the scripted one
// only inside that scope.
class PromptsTest : public QObject {
  Q_OBJECT
 private slots:
  void scripted_answers_are_used_in_order_and_recorded() {
    testing::ScriptedPrompts scripted;
    scripted.message_answers = {MessageAnswer::yes, MessageAnswer::no};
    scripted.file_answers = {QString("/tmp/a.iso"), QString()};
    QCOMPARE(prompts().message(nullptr, MessageKind::question, "Q", "first?", MessageButtons::yes_no),
             MessageAnswer::yes);
    QCOMPARE(prompts().message(nullptr, MessageKind::question, "Q", "second?", MessageButtons::yes_no),
             MessageAnswer::no);
    // Both scripted message answers are used up by now, so this third question gets cancel and
    // raises `unanswered` to 1.
    QCOMPARE(prompts().message(nullptr, MessageKind::error, "E", "third", MessageButtons::ok), MessageAnswer::cancel);
    QCOMPARE(scripted.unanswered, 1);
    QCOMPARE(prompts().open_file(nullptr, "Open", "*.iso", ""), std::optional<QString>("/tmp/a.iso"));
    // The empty string queued second means "cancelled", so save_file returns no value rather than
    // an empty path.
    QVERIFY(!prompts().save_file(nullptr, "Save", "*.uif", "").has_value());
    QCOMPARE(scripted.messages.size(), size_t{3});
    QCOMPARE(scripted.messages[1].text, QString("second?"));
    // Open and save pull from the same file queue, and both record their titles in call order.
    QCOMPARE(scripted.file_titles, (std::vector<QString>{"Open", "Save"}));
  }

  void a_form_is_answered_by_filling_it() {
    testing::ScriptedPrompts scripted;
    QDialog form;
    form.setObjectName("TSomeForm");
    // A form answer gets the dialog itself, so it can change the form before it returns the modal
    // result.
    scripted.form_answers.push_back([](QDialog& shown) {
      shown.setWindowTitle("filled");
      return int(QDialog::Accepted);
    });
    QCOMPARE(prompts().run_modal(form), int(QDialog::Accepted));
    QCOMPARE(form.windowTitle(), QString("filled"));
    // The form queue is empty now, so the second run is Rejected and the form name is still
    // recorded.
    QCOMPARE(prompts().run_modal(form), int(QDialog::Rejected));
    QCOMPARE(scripted.forms, (std::vector<QString>{"TSomeForm", "TSomeForm"}));
  }

  void uninstalling_restores_the_interactive_prompts() {
    {
      testing::ScriptedPrompts scripted;
      // Creating the scripted object installs it, so the global prompts() is the scripted one
      // here.
      QVERIFY(dynamic_cast<testing::ScriptedPrompts*>(&prompts()) != nullptr);
    }
    // The scripted destructor has run at the closing brace, and prompts() falls back to the
    // interactive implementation.
    QVERIFY(dynamic_cast<InteractivePrompts*>(&prompts()) != nullptr);
  }
};

QTEST_MAIN(PromptsTest)
#include "prompts.moc"
