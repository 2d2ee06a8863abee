#pragma once

class QLineEdit;

namespace tessor::client {

// Codes are typed in upper case: what is typed into `edit` is turned to upper case.
void setUpperCase(QLineEdit* edit);

}  // namespace tessor::client
