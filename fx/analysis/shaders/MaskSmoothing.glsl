// Temporal smoothing of the mask field, per channel: small changes are followed at the
// rate `amin` per frame, large ones at once.
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;

void main()
{
	vec4 cur = texture( curTex, uv );
	vec4 prev = texture( prevTex, uv );
	vec4 a = clamp( amin + smoothstep( 0.06, 0.35, abs( cur - prev ) ), 0.0, 1.0 );
	fragColor = warm > 0.5 ? mix( prev, cur, a ) : cur;
}
