#include "ContextMenuWidget.h"

// Placeholder until storage-folder relocation lands in Relocation.cpp.
void ContextMenuWidget::onSelectFolderClicked() {}
