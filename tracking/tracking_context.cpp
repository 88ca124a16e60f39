/*
 * Runs marker detection on one function-local context, so successive calls share its registry and
 * detection state and read its current options.
 */
#include "tracking/tracking_context.h"

namespace tessivo {

TrackingContext& trackingContext() {
    static TrackingContext context;
    return context;
}

TrackingOutcome trackMarkers(const cv::Mat& workImage) {
    TrackingContext& context = trackingContext();
    return trackMarkers(context.detection, context.registry, workImage, DetectionOptions{context.refineMarkers, context.stablePoses});
}

} // namespace tessivo
