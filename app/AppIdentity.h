#pragma once

// Name, version, organization, domain, the "FeedbackEmail" property and the default font, in the
// order the start-up sets them. Shared by main() and the screenshot tool.
void applyApplicationIdentity();
