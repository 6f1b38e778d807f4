// Where the picture's luma changed since the last frame (g), a trail of recent motion that
// spreads a little and fades (r), and this frame's luma for the next comparison (b).
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float sens;
uniform float decay;
uniform float warm;

void main()
{
	vec2 o = fieldTexel * 0.25;
	float lc = 0.25 * ( fxLuma( fxInputAt( inputTexture, uv + vec2( -o.x, -o.y ), maxUV ).rgb )
	                  + fxLuma( fxInputAt( inputTexture, uv + vec2( o.x, -o.y ), maxUV ).rgb )
	                  + fxLuma( fxInputAt( inputTexture, uv + vec2( -o.x, o.y ), maxUV ).rgb )
	                  + fxLuma( fxInputAt( inputTexture, uv + vec2( o.x, o.y ), maxUV ).rgb ) );
	vec4 p = texture( prevTex, uv );
	float thr = mix( 0.14, 0.012, sens );
	float raw = smoothstep( thr, thr * 2.5 + 0.02, abs( lc - p.b ) ) * warm;
	float nb = 0.25 * ( texture( prevTex, uv + vec2( fieldTexel.x, 0.0 ) ).r
	                  + texture( prevTex, uv - vec2( fieldTexel.x, 0.0 ) ).r
	                  + texture( prevTex, uv + vec2( 0.0, fieldTexel.y ) ).r
	                  + texture( prevTex, uv - vec2( 0.0, fieldTexel.y ) ).r );
	float hist = max( raw, mix( p.r, nb, 0.5 ) * decay );
	fragColor = vec4( hist, raw, lc, 1.0 );
}
