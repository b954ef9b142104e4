(function () {
  // Reports page errors to the host through the bridge command tarn_log. Messages raised before
  // the bridge exists wait in the queue and go out in order once it does.
  var queue = [];
  var missingTicks = 0;

  function invoker() {
    var bridge = window.__TARN__;
    var core = bridge && bridge.core;
    return core && typeof core.invoke === 'function' ? core : null;
  }

  function flush() {
    var core = invoker();
    if (!core) return false;
    while (queue.length > 0) {
      var entry = queue.shift();
      try {
        var pending = core.invoke('tarn_log', entry);
        if (pending && typeof pending.catch === 'function') pending.catch(function () {});
      } catch (ignored) {
        // A failing tarn_log is not reported anywhere.
      }
    }
    return true;
  }

  function send(kind, content) {
    queue.push({ kind: kind, message: String(content) });
    flush();
  }

  var timer = setInterval(function () {
    if (flush()) {
      clearInterval(timer);
    } else {
      missingTicks += 1;
      if (missingTicks > 40) clearInterval(timer);
    }
  }, 50);

  window.addEventListener('error', function (event) {
    send(
      'error',
      (event.message || 'errore') + ' @ ' + (event.filename || '?') + ':' + (event.lineno || 0),
    );
  });

  window.addEventListener(
    'error',
    function (event) {
      var target = event.target;
      if (!target || target === window || !target.tagName) return;
      send('resource', target.tagName + ' ' + (target.src || target.href || '?'));
    },
    true,
  );

  window.addEventListener('unhandledrejection', function (event) {
    var reason = event.reason;
    send('rejection', (reason && (reason.stack || reason.message)) || reason);
  });

  var pageConsoleError = console.error;
  console.error = function () {
    var parts = [];
    for (var i = 0; i < arguments.length; i += 1) parts.push(String(arguments[i]));
    send('console', parts.join(' '));
    return pageConsoleError.apply(console, arguments);
  };

  window.addEventListener('load', function () {
    setTimeout(function () {
      var root = document.getElementById('root');
      if (!root || root.children.length === 0) {
        send('vuota', 'la pagina ha caricato ma non ha renderizzato nulla');
      }
    }, 5000);
  });
})();
