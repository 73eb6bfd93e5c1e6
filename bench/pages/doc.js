// The realistic page's own script: it renders the lesson list and the grades from two data
// requests (one fetch, one XMLHttpRequest, as platform pages make both), then reports its
// timings and moves on to the next document of the series.
(() => {
  const params = new URLSearchParams(location.search);
  const index = Number(params.get('i') || 0);
  const count = Number(params.get('n') || 1);
  const run = params.get('run') || '';

  const renderLessons = (courses) => {
    const list = document.getElementById('lesson-list');
    for (const course of courses) {
      const item = document.createElement('li');
      item.innerHTML = '<a href="#"></a> <span class="meta"></span>';
      item.querySelector('a').textContent = course.title;
      item.querySelector('.meta').textContent =
          window.benchVendor.formatDuration(course.minutes) + ' · ' + course.kind;
      list.appendChild(item);
    }
    const body = document.querySelector('#grade-table tbody');
    for (const row of window.benchVendor.grades(courses)) {
      const tr = document.createElement('tr');
      for (const cell of row) {
        const td = document.createElement('td');
        td.textContent = cell;
        tr.appendChild(td);
      }
      body.appendChild(tr);
    }
  };

  const courses = fetch('/api/courses').then((response) => response.json()).then(renderLessons);
  const user = new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('GET', '/api/user');
    request.onload = () => {
      document.getElementById('user').textContent = JSON.parse(request.responseText).name;
      resolve();
    };
    request.onerror = () => reject(new Error('user request failed'));
    request.send();
  });
  const loaded = new Promise((resolve) => addEventListener('load', resolve));

  Promise.all([courses, user, loaded]).then(() => {
    const ready = performance.now();
    const navigation = performance.getEntriesByType('navigation')[0];
    const start = window.__benchInitStart;
    const end = window.__benchInitEnd;
    const value = {
      kind: 'doc',
      run,
      index,
      isolated: self.crossOriginIsolated === true,
      init_ms: typeof start === 'number' && typeof end === 'number' ? end - start : null,
      dom_content_loaded_ms: navigation.domContentLoadedEventStart,
      load_ms: navigation.loadEventStart,
      ready_ms: ready,
    };
    const next = index + 1 < count
        ? '/page/doc?i=' + (index + 1) + '&n=' + count + '&run=' + encodeURIComponent(run)
        : '/page/done';
    fetch('/report', {
      method: 'POST',
      headers: {'Content-Type': 'application/json'},
      body: JSON.stringify(value),
    }).then(() => { location.href = next; });
  });
})();
