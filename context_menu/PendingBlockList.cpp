#include "ContextMenuWidget.h"

// Placeholder until the Block List dialog lands in BlockList.cpp.
void ContextMenuWidget::onBlockListClicked() {}
