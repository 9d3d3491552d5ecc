// What the backends of the channel between the copies share (linux/, windows/).
#include "InstanceChannel.h"

Q_LOGGING_CATEGORY(lcInstance, "odoline.instance", QtWarningMsg)
