/* Identifiers of the options dialog's controls, shared by the template and the
   dialog code. The radio button of mode m is FIRST_MODE_BUTTON_ID + m. */
#ifndef QUARVELTON_CONTROL_IDS_H
#define QUARVELTON_CONTROL_IDS_H

#define OK_BUTTON_ID 100
#define CANCEL_BUTTON_ID 101
#define FIRST_MODE_BUTTON_ID 200
#define LAST_MODE_BUTTON_ID (FIRST_MODE_BUTTON_ID + 5)

#endif
