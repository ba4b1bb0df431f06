// The input handlers of the network page and the rules of the password
// fields.

#include "wizard/Wizard.h"

#include "platform/Dialogs.h"
#include "protocol/PacketProcess.h"
#include "shell/Main.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QValidator>

namespace {

constexpr int kPasswordBytes = 32; // the unit record's password fields

// Limits the encoded size, not the number of characters: ten three-byte characters make 30 bytes
// and pass, eleven make 33 and are refused. Intermediate is never returned, so the line edit
// rejects a breaking edit at once. Empty text is accepted.
class PasswordValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        for (const QChar c : input)
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
                return Invalid;
        return input.toUtf8().size() > kPasswordBytes ? Invalid : Acceptable;
    }
};

// The handlers here only ever set the flag, so typing the old value back still counts as a change
// and the run sends the network section.
void networkChanged()
{
    PacketProcess::current_target.chg_net = true;
}

} // namespace

namespace wizard {

void installPasswordRules(Main& w)
{
    // Each validator has its field as parent and is deleted with it.
    for (QLineEdit* field : {w.Pass_Field, w.new_pass_field, w.cfm_pass_field1})
        field->setValidator(new PasswordValidator(field));
}

} // namespace wizard

void Main::IP_Field_TextChange()
{
    networkChanged();
}

void Main::MASK_field_TextChange()
{
    networkChanged();
}

void Main::GW_Field_TextChange()
{
    networkChanged();
}

void Main::DNS_Field_TextChange()
{
    networkChanged();
}

void Main::Host_Field_TextChange()
{
    // One refused character empties the whole field: "unit_1" becomes "", not "unit1".
    static const QRegularExpression refused(QStringLiteral("[^0-9a-zA-Z-]"));
    if (Host_Field->text().contains(refused)) {
        platform::message(QStringLiteral("Only characters 0~9 a~z A~Z and - are allowed."));
        Host_Field->setText(QString()); // runs this handler again, which sets the flag
        return;
    }
    networkChanged();
}

void Main::DHCP_BTN_Action(int index)
{
    // Index 1 is the DHCP choice, which needs no typed addresses.
    IP_S_GBox->setEnabled(index != 1);
    networkChanged();
}
