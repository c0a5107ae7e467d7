#include "bridge/StateReadings.h"

#include "controller/AppController.h"
#include "update/ApplicationVersion.h"

StateReadings readState (const AppController& controller)
{
    StateReadings r;
    r.settings = controller.settings();
    r.busy = controller.isBusy();
    r.hasBatch = controller.hasBatch();
    r.statusText = controller.statusText();
    r.statusLevel = controller.statusLevel();
    r.jobKind = controller.jobKind();
    r.progressDone = controller.progressDone();
    r.progressTotal = controller.progressTotal();
    r.cancellable = controller.isCancellable();
    r.exportReady = controller.isExportReady();
    r.batchPreviewed = controller.isBatchPreviewed();
    r.paramsDirty = controller.isParamsDirty();
    r.lastExport = controller.lastExport();
    r.passedOver = controller.passedOver();
    r.appVersion = currentApplicationVersion();
    r.darkTheme = controller.isDarkTheme();
    return r;
}
