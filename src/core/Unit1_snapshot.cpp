// Save and load of the option boxes in the file "Save".
#include "core/Unit1.h"

namespace korvane {

void TForm1::Label7Click() {}
void TForm1::Label8Click() {}

}  // namespace korvane
