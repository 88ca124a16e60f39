function init(
