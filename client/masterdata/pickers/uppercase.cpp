/*
 * Makes a line edit upper-case everything typed, through a validator that rewrites the input and
 * accepts any value.
 */
#include "client/masterdata/pickers/uppercase.h"

#include <QLineEdit>
#include <QValidator>

namespace tessor::client {

namespace {
class UpperCase : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};
}  // namespace

void setUpperCase(QLineEdit* edit) { edit->setValidator(new UpperCase(edit)); }

}  // namespace tessor::client
